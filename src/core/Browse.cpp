// The bucket browser: one folder of one R2 bucket at a time, listed page by page through the
// signed S3 client, with each listed subfolder measured in a task of its own. Every result is
// written only while the browse generation it was asked under is still current.

#include "core/AppStore.h"

#include "access/Sizes.h"
#include "core/Describe.h"
#include "core/Detached.h"
#include "core/FanOut.h"

#include <algorithm>

namespace {

constexpr int measurePages = 5;           // pages of up to 1000 objects counted per folder
constexpr std::size_t measuresAtOnce = 4; // folders of one page measured at a time

// The folder above `prefix`: empty pieces (doubled slashes) are dropped, and a prefix of one
// piece, or of slashes only, leads to the bucket's root.
QString parentOf(const QString& prefix) {
    QStringList pieces = prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeLast();
    return pieces.isEmpty() ? QString() : pieces.join(QLatin1Char('/')) + QLatin1Char('/');
}

} // namespace

QCoro::Task<S3Client> AppStore::s3Client(QString accountID) {
    // Named first: GCC 12 destroys the temporaries of a conditional inside co_await twice.
    const QString token = m_client ? m_client->token() : QString();
    QCoro::Task<S3Client> derivation = m_s3Cache->s3Client(std::move(accountID), token);
    co_return co_await std::move(derivation);
}

void AppStore::openBucket(const QString& name) {
    ++m_browseGen;
    setBrowse(BrowseState(name));
    setRoute(route::Bucket{name});
    detach(loadBrowse(false), QStringLiteral("Listing the bucket"));
}

void AppStore::browseInto(const QString& prefix) {
    ++m_browseGen;
    setBrowse(BrowseState(m_browse.bucket, prefix));
    detach(loadBrowse(false), QStringLiteral("Listing the bucket"));
}

void AppStore::browseUp() {
    if (m_browse.prefix.isEmpty()) {
        // Leaving the bucket silences whatever still runs; the last state stays until the next
        // bucket is opened.
        ++m_browseGen;
        setRoute(route::R2{});
        return;
    }
    browseInto(parentOf(m_browse.prefix));
}

QCoro::Task<> AppStore::loadBrowse(bool more) {
    const std::optional<Account> acct = account();
    if (!m_client || !acct)
        co_return;
    // One page of a listing at a time: a second press of "Load more" while a page is on its way,
    // or a press when no page is left, must not list a page twice.
    if (m_browse.loading || (more && !m_browse.more))
        co_return;
    QPointer<AppStore> self(this);
    const qint64 gen = m_browseGen;
    const QString accountID = acct->id;
    const std::optional<QString> continuation = more ? m_browse.more : std::nullopt;
    BrowseState state = m_browse;
    state.loading = true;
    state.error.reset();
    setBrowse(std::move(state));

    // A result belongs here only while the generation and the account are the ones it was
    // asked for; an account switch does not reset the browser, so it is checked here.
    auto current = [this, gen, &accountID] {
        const std::optional<Account> now = account();
        return m_browseGen == gen && now && now->id == accountID;
    };

    std::optional<S3Client> s3;
    std::optional<S3Page> page;
    std::optional<QString> failure;
    try {
        s3 = co_await s3Client(accountID);
        if (self && current())
            page = co_await s3->list(m_browse.bucket, m_browse.prefix, QStringLiteral("/"),
                                     continuation);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!current()) {
        // The page is dropped. After another account was chosen the browser was not reset, so
        // this listing still owns `loading` and ends it; after a new generation the state is a
        // newer listing's, and its flag is left alone.
        if (m_browseGen == gen) {
            BrowseState b = m_browse;
            b.loading = false;
            setBrowse(std::move(b));
        }
        co_return;
    }
    if (failure || !page) {
        BrowseState b = m_browse;
        b.loading = false;
        b.error = failure; // what was listed, and the token of the next page, stay
        setBrowse(std::move(b));
        co_return;
    }

    BrowseState b = m_browse;
    b.folders.append(page->prefixes);
    std::copy_if(page->objects.cbegin(), page->objects.cend(), std::back_inserter(b.files),
                 [&b](const S3Object& o) { return o.key != b.prefix; }); // not the folder itself
    b.more = page->truncated ? page->next : std::nullopt;
    b.loading = false;
    const QString bucket = b.bucket;
    setBrowse(std::move(b));
    // The page's folders are measured a few at a time, so that neither the measurements nor the
    // next listing wait in the network queue; once the user leaves the folder none starts.
    const QStringList folders = page->prefixes;
    const S3Client client = *s3;
    std::function<QCoro::Task<>(std::size_t)> job = [self, folders, bucket, gen,
                                                     client](std::size_t i) {
        return self->measure(folders.at(qsizetype(i)), bucket, gen, client);
    };
    // Runs on by itself; each measurement catches everything.
    detach(fanout::run(std::size_t(folders.size()), measuresAtOnce, std::move(job),
                       [self, gen] { return self && self->browseGen() == gen; }),
           QStringLiteral("Measuring folders"));
}

QCoro::Task<> AppStore::measure(QString folder, QString bucket, qint64 gen, S3Client s3) {
    QPointer<AppStore> self(this);
    auto current = [this, gen, &s3] {
        const std::optional<Account> now = account();
        return m_browseGen == gen && now && now->id == s3.accountID;
    };
    if (!current())
        co_return;
    FolderSize size;
    std::optional<QString> token;
    for (int pages = 0;;) {
        std::optional<S3Page> page;
        try {
            page = co_await s3.list(bucket, folder, std::nullopt, token);
        } catch (...) {
            // A folder that cannot be measured shows no size.
        }
        if (!self || !page)
            co_return;
        size.count += static_cast<qint64>(page->objects.size());
        for (const S3Object& o : page->objects)
            size.bytes = sizes::add(size.bytes, o.size);
        if (page->truncated) {
            ++pages;
            // At the page limit, or without a token to go on with, the numbers are lower bounds.
            size.partial = pages >= measurePages || !page->next;
            token = page->next;
        }
        if (!current())
            co_return;
        if (!page->truncated || size.partial) {
            BrowseState b = m_browse;
            b.sizes.insert(folder, size);
            setBrowse(std::move(b));
            co_return;
        }
    }
}
