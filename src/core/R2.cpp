// The account's R2 overview: its buckets with their stored bytes and objects, whether each is
// reachable from the internet, the month's operations and the estimated bill.

#include "core/AppStore.h"

#include "access/GqlModels.h"
#include "core/AccountLoads.h"
#include "core/Describe.h"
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
    QStringLiteral("HeadBucket"),
    QStringLiteral("HeadObject"),
    QStringLiteral("GetObject"),
    QStringLiteral("UsageSummary"),
    QStringLiteral("GetBucketEncryption"),
    QStringLiteral("GetBucketLocation"),
    QStringLiteral("GetBucketCors"),
    QStringLiteral("GetBucketLifecycleConfiguration"),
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
    double bytes = 0;
    double objects = 0;
};

// What the analytics say: each bucket's newest storage row, and the month's operations.
struct Usage {
    QHash<QString, Stored> stored;
    double classA = 0;
    double classB = 0;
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
            row.bytes = s.max->payloadSize.value_or(0) + s.max->metadataSize.value_or(0);
            row.objects = s.max->objectCount.value_or(0);
        }
        usage.stored.insert(*s.dimensions->bucketName, row);
    }
    for (const GQLR2::O& o : a.ops.value_or(std::vector<GQLR2::O>{})) {
        if (!o.dimensions || !o.dimensions->actionType)
            continue;
        const double requests = o.sum ? o.sum->requests.value_or(0) : 0;
        if (classAActions.contains(*o.dimensions->actionType))
            usage.classA += requests;
        else if (classBActions.contains(*o.dimensions->actionType))
            usage.classB += requests;
    }
    return usage;
}

// The account's whole bucket list. It comes in pages of at most 1,000 with a cursor to the next
// page while more follow; a page without one is the last. A cursor that comes round again would
// go on for ever: it fails the list.
QCoro::Task<R2BucketList> bucketList(CFClient client, QString path) {
    R2BucketList all;
    CFClient::Query query{{QStringLiteral("per_page"), QStringLiteral("1000")}};
    QSet<QString> cursors;
    for (;;) {
        CFEnvelope<R2BucketList> page =
            co_await client.envelope<R2BucketList>(QStringLiteral("GET"), path, query, std::nullopt);
        if (!page.result)
            throw CFAPIError(200, std::nullopt, QStringLiteral("Empty response"));
        std::move(page.result->buckets.begin(), page.result->buckets.end(),
                  std::back_inserter(all.buckets));
        const std::optional<QString> cursor =
            page.result_info ? page.result_info->cursor : std::nullopt;
        if (!cursor || cursor->isEmpty())
            co_return all;
        if (cursors.contains(*cursor))
            throw CFAPIError(200, std::nullopt,
                             QStringLiteral("Cloudflare sent a page of the bucket list twice."));
        cursors.insert(*cursor);
        query.insert(QStringLiteral("cursor"), *cursor);
    }
}

QString usageMessage(const std::exception_ptr& failure) {
    if (lacksPermission(failure))
        return QStringLiteral(
            "Bucket sizes need the Account \u00B7 Account Analytics: Read permission on your token.");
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

    std::optional<R2BucketList> list;
    std::exception_ptr listFailure;
    try {
        list = co_await bucketList(client, base + QStringLiteral("/r2/buckets"));
    } catch (...) {
        listFailure = std::current_exception();
    }
    if (!stillCurrent(self, *scope))
        co_return;
    if (!list) {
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
    // A token or account changed meanwhile: the result would be dropped, so the look-ups are not
    // sent with a token that is no longer applied.
    if (!stillCurrent(self, *scope))
        co_return;

    // Every bucket's two look-ups at once.
    std::vector<QCoro::Task<std::optional<bool>>> probes;
    probes.reserve(list->buckets.size());
    for (const R2BucketList::B& b : list->buckets)
        probes.push_back(
            publicAccess(client, base + QStringLiteral("/r2/buckets/") + segment(b.name)));
    QHash<QString, std::optional<bool>> isPublic;
    for (size_t i = 0; i < probes.size(); ++i) {
        const std::optional<bool> outcome = co_await std::move(probes[i]);
        if (!self)
            co_return;
        isPublic.insert(list->buckets[i].name, outcome); // for a repeated name the last counts
    }
    if (!stillCurrent(self, *scope))
        co_return;

    R2Data data;
    for (const R2BucketList::B& b : list->buckets) {
        const Stored stored = usage.stored.value(b.name);
        data.buckets.push_back(
            R2Bucket{b.name, stored.bytes, stored.objects, isPublic.value(b.name)});
        data.totalBytes += stored.bytes;
    }
    data.classA = usage.classA;
    data.classB = usage.classB;
    data.estimatedCost = estimatedCost(data.totalBytes, data.classA, data.classB);
    data.usageError = usageError;
    setR2(Loadable<R2Data>{std::move(data), false, std::nullopt});
}
