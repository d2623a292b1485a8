#pragma once

// What the account-product loaders (R2 usage, Workers) share: the path segment of an id, the
// load-state steps of a Loadable, requests whose failure only means "missing", and the scope a
// load starts in, against which its result is checked before it is stored.

#include "access/CFClient.h"
#include "core/AppStore.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace account_loads {

// An id or name from a server as one percent-encoded path segment: "/" and every other
// reserved character are escaped, so it can never reach another path.
inline QString segment(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// "/accounts/<id>" with the id as one segment.
inline QString accountPath(const QString& accountID) {
    return QStringLiteral("/accounts/") + segment(accountID);
}

// The data set while a load runs: the value shown stays, the last error goes.
template <class T> Loadable<T> started(Loadable<T> data) {
    data.loading = true;
    data.error.reset();
    return data;
}

// The data with its load ended and nothing else changed.
template <class T> Loadable<T> ended(Loadable<T> data) {
    data.loading = false;
    return data;
}

// The data set after a failed load: the value shown stays.
template <class T> Loadable<T> failed(Loadable<T> data, QString message) {
    data.loading = false;
    data.error = std::move(message);
    return data;
}

// A GET whose failure of any kind (refusal, transport, undecodable or absent result) yields
// nothing; the error itself is not wanted.
template <class T>
QCoro::Task<std::optional<T>> attempt(CFClient client, QString path, CFClient::Query query = {}) {
    try {
        co_return co_await client.get<T>(std::move(path), std::move(query));
    } catch (...) {
    }
    co_return std::nullopt;
}

// A paged list read page by page (see CFClient::getAll) whose failure of any kind yields nothing.
template <class T>
QCoro::Task<std::optional<std::vector<T>>>
attemptAll(CFClient client, QString path, CFClient::Query query, qint64 perPage, qint64 maxPages) {
    try {
        PagedList<T> list =
            co_await client.getAll<T>(std::move(path), std::move(query), perPage, maxPages);
        co_return std::move(list.items);
    } catch (...) {
    }
    co_return std::nullopt;
}

// What an account load works with, noted when it starts: the client, the token's session and
// the account, with the account's path.
struct LoadScope {
    CFClient client;
    qint64 session = 0;
    QString accountID;
    QString base; // "/accounts/<id>"
};

// The scope of a load begun now; nothing without a client or a selected account.
inline std::optional<LoadScope> loadScope(const AppStore& store) {
    const std::optional<Account> account = store.account();
    if (!store.client() || !account)
        return std::nullopt;
    return LoadScope{*store.client(), store.session(), account->id, accountPath(account->id)};
}

// True while the store lives, holds the token it held when the load started (its session) and
// still works with the same account. A load whose answer arrives after either changed drops it:
// the reset that came with the change stands.
inline bool stillCurrent(const QPointer<AppStore>& store, const LoadScope& scope) {
    if (!store || store->session() != scope.session)
        return false;
    const std::optional<Account> current = store->account();
    return current && current->id == scope.accountID;
}

} // namespace account_loads
