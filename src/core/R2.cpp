// The account's R2 overview: its buckets with their stored bytes and objects, whether each is
// reachable from the internet, the month's operations and the estimated bill.

#include "core/AppStore.h"

#include "access/GqlModels.h"
#include "access/Sizes.h"
#include "core/AccountLoads.h"
#include "core/Describe.h"
#include "core/FanOut.h"
#include "core/Permission.h"

#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

using namespace account_loads;

namespace {

const QString r2Query = QStringLiteral(
    "query($acct:String!,$start:Time!,$mstart:Time!,$end:Time!){viewer{accounts(filter:{"
    "accountTag:$acct}){storage:r2StorageAdaptiveGroups(limit:1000,filter:{datetime_geq:$start,"
    "datetime_leq:$end},orderBy:[datetime_DESC]){max{objectCount payloadSize metadataSize} "
    "dimensions{bucketName datetime}} ops:r2OperationsAdaptiveGroups(limit:10000,filter:{"
    "datetime_geq:$mstart,datetime_leq:$end}){sum{requests} dimensions{actionType}}}}}");

const QSet<QString> classAActions{
    QStringLiteral("ListBuckets"),
    QStringLiteral("PutBucket"),
    QStringLiteral("ListObjects"),
    QStringLiteral("PutObject"),
    QStringLiteral("CopyObject"),
    QStringLiteral("CompleteMultipartUpload"),
    QStringLiteral("CreateMultipartUpload"),
    QStringLiteral("ListMultipartUploads"),
    QStringLiteral("UploadPart"),
    QStringLiteral("UploadPartCopy"),
    QStringLiteral("ListParts"),
    QStringLiteral("PutBucketEncryption"),
    QStringLiteral("PutBucketCors"),
    QStringLiteral("PutBucketLifecycleConfiguration"),
    QStringLiteral("LifecycleStorageTierTransition"),
};

const QSet<QString> classBActions{
    QStringLiteral("HeadBucket"),          QStringLiteral("HeadObject"),
    QStringLiteral("GetObject"),           QStringLiteral("UsageSummary"),
    QStringLiteral("GetBucketEncryption"), QStringLiteral("GetBucketLocation"),
    QStringLiteral("GetBucketCors"),       QStringLiteral("GetBucketLifecycleConfiguration"),
};

// The monthly bill in US dollars beyond the free allowances: 10 GB stored (1 GB = 10^9 bytes)
// at 0.015 per GB, one million class A operations at 4.5 per million beyond, ten million class
// B operations at 0.36 per million beyond.
double estimatedCost(double bytes, double classA, double classB) {
    const double storage = std::max(0.0, bytes / 1e9 - 10) * 0.015;
    const double a = std::max(0.0, classA - 1e6) / 1e6 * 4.5;
    const double b = std::max(0.0, classB - 10e6) / 1e6 * 0.36;
    return storage + a + b;
}

struct Stored {
    qint64 bytes = 0;
    qint64 objects = 0;
};

// What the analytics say: each bucket's newest storage row, and the month's operations. Their
// numbers are read and added as sizes (access/Sizes.h): whole, never negative, and no sum runs
// past the largest qint64.
struct Usage {
    QHash<QString, Stored> stored;
    qint64 classA = 0;
    qint64 classB = 0;
};

Usage usageOf(const GQLR2& reply) {
    Usage usage;
    if (reply.viewer.accounts.empty())
        return usage;
    const GQLR2::A& a = reply.viewer.accounts.front();
    // The rows come newest first; the first row of a bucket is the one that counts.
    for (const GQLR2::S& s : a.storage.value_or(std::vector<GQLR2::S>{})) {
        if (!s.dimensions || !s.dimensions->bucketName ||
            usage.stored.contains(*s.dimensions->bucketName))
            continue;
        Stored row;
        if (s.max) {
            row.bytes = sizes::add(sizes::fromNumber(s.max->payloadSize.value_or(0)),
                                   sizes::fromNumber(s.max->metadataSize.value_or(0)));
            row.objects = sizes::fromNumber(s.max->objectCount.value_or(0));
        }
        usage.stored.insert(*s.dimensions->bucketName, row);
    }
    for (const GQLR2::O& o : a.ops.value_or(std::vector<GQLR2::O>{})) {
        if (!o.dimensions || !o.dimensions->actionType)
            continue;
        const qint64 requests = o.sum ? sizes::fromNumber(o.sum->requests.value_or(0)) : 0;
        if (classAActions.contains(*o.dimensions->actionType))
            usage.classA = sizes::add(usage.classA, requests);
        else if (classBActions.contains(*o.dimensions->actionType))
            usage.classB = sizes::add(usage.classB, requests);
    }
    return usage;
}

// Pages of up to 1,000 buckets read at most: beyond them the list is marked partial.
constexpr int bucketPages = 10;
// Buckets whose two public-domain look-ups run at once.
constexpr std::size_t probesAtOnce = 6;

// The account's bucket list as far as it was read.
struct Buckets {
    std::vector<R2BucketList::B> buckets;
    bool partial = false; // stopped at the page limit while the server offered more
};

// The account's bucket list. It comes in pages of at most 1,000 with a cursor to the next page
// while more follow; a page without one is the last. A server whose cursors never end must not
// keep the load (and the refresh cycle that awaits it) going: the list also ends with a page that
// brings no bucket not listed before, and after `bucketPages` pages it ends marked partial. A
// cursor that comes round again fails the list.
QCoro::Task<Buckets> bucketList(CFClient client, QString path) {
    Buckets all;
    QSet<QString> names;
    CFClient::Query query{{QStringLiteral("per_page"), QStringLiteral("1000")}};
    QSet<QString> cursors;
    for (int pages = 1;; ++pages) {
        CFEnvelope<R2BucketList> page = co_await client.envelope<R2BucketList>(
            QStringLiteral("GET"), path, query, std::nullopt);
        if (!page.result)
            throw CFAPIError(200, std::nullopt, QStringLiteral("Empty response"));
        // A page of buckets listed before only repeats the list: it adds nothing and ends it.
        const std::vector<R2BucketList::B>& buckets = page.result->buckets;
        const bool fresh =
            std::any_of(buckets.cbegin(), buckets.cend(),
                        [&names](const R2BucketList::B& b) { return !names.contains(b.name); });
        if (!fresh)
            co_return all;
        for (const R2BucketList::B& b : buckets) {
            names.insert(b.name);
            all.buckets.push_back(b);
        }
        const std::optional<QString> cursor =
            page.result_info ? page.result_info->cursor : std::nullopt;
        if (!cursor || cursor->isEmpty())
            co_return all;
        if (pages == bucketPages) {
            all.partial = true;
            co_return all;
        }
        if (cursors.contains(*cursor))
            throw CFAPIError(200, std::nullopt,
                             QStringLiteral("Cloudflare sent a page of the bucket list twice."));
        cursors.insert(*cursor);
        query.insert(QStringLiteral("cursor"), *cursor);
    }
}

QString usageMessage(const std::exception_ptr& failure) {
    if (lacksPermission(failure))
        return QStringLiteral("Bucket sizes need the Account \u00B7 Account Analytics: Read "
                              "permission on your token.");
    return QStringLiteral("Couldn't load bucket sizes: ") + describe(failure);
}

// Whether the bucket is reachable from the internet: through its managed public domain, or
// through a custom domain. Absent when neither look-up answered.
QCoro::Task<std::optional<bool>> publicAccess(CFClient client, QString bucketPath) {
    QCoro::Task<std::optional<R2Managed>> managedTask =
        attempt<R2Managed>(client, bucketPath + QStringLiteral("/domains/managed"));
    QCoro::Task<std::optional<R2Custom>> customTask =
        attempt<R2Custom>(client, bucketPath + QStringLiteral("/domains/custom"));
    const std::optional<R2Managed> managed = co_await std::move(managedTask);
    const std::optional<R2Custom> custom = co_await std::move(customTask);
    if (managed && managed->enabled == true)
        co_return true;
    if (!managed && !custom)
        co_return std::nullopt;
    co_return custom && custom->domains && !custom->domains->empty();
}

} // namespace

QCoro::Task<> AppStore::loadR2(bool force) {
    const std::optional<LoadScope> scope = loadScope(*this);
    if (!scope || (!force && m_r2.value))
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = scope->client;
    const QString base = scope->base;
    setR2(started(m_r2));
    const QString entry = QStringLiteral("r2");
    const quint64 claim = claimLoad(entry);
    // Another token or account meanwhile: the result is dropped. The flag this load set ends
    // with it, unless a later load has set it since.
    const auto dropped = [this, entry, claim] {
        if (releaseLoad(entry, claim))
            setR2(ended(m_r2));
    };

    std::optional<Buckets> list;
    std::exception_ptr listFailure;
    try {
        list = co_await bucketList(client, base + QStringLiteral("/r2/buckets"));
    } catch (...) {
        listFailure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!stillCurrent(self, *scope)) {
        dropped();
        co_return;
    }
    if (!list) {
        releaseLoad(entry, claim);
        setR2(failed(m_r2, describe(listFailure)));
        co_return;
    }
    setCap(QStringLiteral("R2, Workers, Pages, Tunnels"), CapState::read);

    const QDateTime end = now();
    const QDateTime monthStart(QDate(end.date().year(), end.date().month(), 1), QTime(0, 0),
                               QTimeZone::utc());
    const QJsonObject variables{{QStringLiteral("acct"), scope->accountID},
                                {QStringLiteral("start"), isoFmt(end.addSecs(-172800))},
                                {QStringLiteral("mstart"), isoFmt(monthStart)},
                                {QStringLiteral("end"), isoFmt(end)}};
    Usage usage;
    std::optional<QString> usageError;
    try {
        const GQLR2 reply = co_await client.graphql<GQLR2>(r2Query, variables);
        usage = usageOf(reply);
    } catch (...) {
        usageError = usageMessage(std::current_exception());
    }
    if (!self)
        co_return;
    // A token or account changed meanwhile: the result would be dropped, so the look-ups are not
    // sent with a token that is no longer applied.
    if (!stillCurrent(self, *scope)) {
        dropped();
        co_return;
    }

    // The buckets' look-ups, a few buckets at a time; none starts once the result would be
    // dropped.
    QStringList paths;
    for (const R2BucketList::B& b : list->buckets)
        paths << base + QStringLiteral("/r2/buckets/") + segment(b.name);
    std::function<QCoro::Task<std::optional<bool>>(std::size_t)> probe =
        [client, paths](std::size_t i) { return publicAccess(client, paths.at(qsizetype(i))); };
    const LoadScope current = *scope;
    QCoro::Task<std::vector<std::optional<std::optional<bool>>>> probing =
        fanout::collect<std::optional<bool>>(
            std::size_t(paths.size()), probesAtOnce, std::move(probe),
            [self, current] { return stillCurrent(self, current); });
    const std::vector<std::optional<std::optional<bool>>> outcomes = co_await std::move(probing);
    if (!self)
        co_return;
    if (!stillCurrent(self, *scope)) {
        dropped();
        co_return;
    }
    QHash<QString, std::optional<bool>> isPublic;
    for (size_t i = 0; i < outcomes.size(); ++i) // for a repeated name the last counts
        isPublic.insert(list->buckets[i].name, outcomes[i].value_or(std::nullopt));

    R2Data data;
    qint64 totalBytes = 0;
    for (const R2BucketList::B& b : list->buckets) {
        const Stored stored = usage.stored.value(b.name);
        data.buckets.push_back(
            R2Bucket{b.name, double(stored.bytes), double(stored.objects), isPublic.value(b.name)});
        totalBytes = sizes::add(totalBytes, stored.bytes);
    }
    data.totalBytes = double(totalBytes);
    data.classA = double(usage.classA);
    data.classB = double(usage.classB);
    data.estimatedCost = estimatedCost(data.totalBytes, data.classA, data.classB);
    data.usageError = usageError;
    data.partial = list->partial;
    releaseLoad(entry, claim);
    setR2(Loadable<R2Data>{std::move(data), false, std::nullopt});
}
