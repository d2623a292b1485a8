#pragma once

// The one road from Orvex to the Cloudflare API: REST calls (API v4) and GraphQL analytics calls.
// A CFClient is an immutable value (token, REST base, transfer time-out, and the certificate
// authorities it trusts when they are not the system's); copies may be used by
// any number of tasks at once. It keeps no state between calls: no cache, no retry, no logging.
//
// Every call either returns its decoded result or throws:
//  - CFAPIError for a reply Cloudflare refused or that could not be read,
//  - TransportError for everything the network layer reports (no connection, time-out, a reply
//    cut short after its status line, a redirect to another origin that was not followed),
//  - RequestError for a request that could not be formed (nothing was sent).

#include "access/CFEnvelope.h"
#include "access/Errors.h"
#include "access/Http.h"
#include "access/Json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

// The items of a paged list gathered over all fetched pages, with the list's total count.
template <class T> struct PagedList {
    std::vector<T> items;
    qint64 total = 0;
};

class CFClient {
public:
    // Query parameters by name; QMap keeps them sorted by key, the order in which they are sent.
    using Query = QMap<QString, QString>;

    static QString defaultBase() { return QStringLiteral("https://api.cloudflare.com/client/v4"); }

    // `caCertificates`, when given, replaces the system's certificate authorities for this
    // client's TLS connections (tests reach a local server with an authority of their own).
    explicit CFClient(QString token, QString base = defaultBase(),
                      std::chrono::milliseconds timeout = std::chrono::seconds(30),
                      std::optional<http::Authorities> caCertificates = std::nullopt)
        : m_token(std::move(token))
        , m_base(std::move(base))
        , m_timeout(timeout)
        , m_caCertificates(std::move(caCertificates)) {}

    const QString& token() const { return m_token; }
    const QString& base() const { return m_base; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    const std::optional<http::Authorities>& caCertificates() const { return m_caCertificates; }

    // GET of the path; the body as text (invalid UTF-8 replaced by U+FFFD). A status of 400 or
    // above fails with "HTTP <status>" without looking at the body; a body below 400 that is a
    // refusal in the envelope form ("success": false) fails with its first error entry.
    QCoro::Task<QString> text(QString path) const { return textOf(*this, std::move(path)); }

    // One REST request; the whole envelope when it decoded, says success and the status is below
    // 400, else the error rule decides the failure. A missing result is not an error here.
    template <class T>
    QCoro::Task<CFEnvelope<T>> envelope(QString method, QString path, Query query,
                                        std::optional<QJsonObject> body) const {
        return envelopeOf<T>(*this, std::move(method), std::move(path), std::move(query),
                             std::move(body));
    }

    // GET of the path; the envelope's result, or "Empty response" (status 200) without one.
    template <class T> QCoro::Task<T> get(QString path, Query query = {}) const {
        return resultOf<T>(*this, QStringLiteral("GET"), std::move(path), std::move(query),
                           std::nullopt);
    }

    // A write (POST, PUT, PATCH, DELETE) with no query; the envelope's result, or "Empty
    // response" (status 200) without one.
    template <class T>
    QCoro::Task<T> write(QString method, QString path,
                         std::optional<QJsonObject> body = std::nullopt) const {
        return resultOf<T>(*this, std::move(method), std::move(path), {}, std::move(body));
    }

    // Reads a paged list page by page ("page" and "per_page" set on every request) until the
    // reply's paging block says it is the last page or `maxPages` pages were read. A failure on
    // any page fails the whole call; nothing gathered is returned then.
    template <class T>
    QCoro::Task<PagedList<T>> getAll(QString path, Query query, qint64 perPage,
                                     qint64 maxPages) const {
        return allOf<T>(*this, std::move(path), std::move(query), perPage, maxPages);
    }

    // POST of {"query", "variables"} to "/graphql"; the reply's data, or a CFAPIError whose
    // status is 403 when the GraphQL error names a missing authorisation.
    template <class T> QCoro::Task<T> graphql(QString query, QJsonObject variables) const {
        return graphqlOf<T>(*this, std::move(query), std::move(variables));
    }

private:
    // Sends one request: base + path, the query pairs sorted by key and percent-encoded, the
    // bearer token, and the body (with its content type) when there is one. A read-only request
    // is handled as a GET whatever its method.
    static QCoro::Task<http::Reply> send(CFClient client, QString method, QString path, Query query,
                                         std::optional<QByteArray> body, bool readOnly = false);
    // The JSON bytes of a body; RequestError when it holds a number JSON cannot carry.
    static QByteArray bodyBytes(const QJsonObject& body);

    static QCoro::Task<QString> textOf(CFClient client, QString path);

    template <class T>
    static QCoro::Task<CFEnvelope<T>> envelopeOf(CFClient client, QString method, QString path,
                                                 Query query, std::optional<QJsonObject> body) {
        std::optional<QByteArray> bytes;
        if (body)
            bytes = bodyBytes(*body);
        const http::Reply reply =
            co_await send(client, std::move(method), std::move(path), std::move(query), bytes);
        co_return checked<T>(reply);
    }

    template <class T>
    static QCoro::Task<T> resultOf(CFClient client, QString method, QString path, Query query,
                                   std::optional<QJsonObject> body) {
        CFEnvelope<T> env =
            co_await envelopeOf<T>(std::move(client), std::move(method), std::move(path),
                                   std::move(query), std::move(body));
        if (!env.result)
            throw CFAPIError(200, std::nullopt, QStringLiteral("Empty response"));
        co_return std::move(*env.result);
    }

    template <class T>
    static QCoro::Task<PagedList<T>> allOf(CFClient client, QString path, Query query,
                                           qint64 perPage, qint64 maxPages) {
        PagedList<T> list;
        if (maxPages < 1)
            co_return list;
        for (qint64 page = 1;; ++page) {
            Query pageQuery = query;
            pageQuery.insert(QStringLiteral("page"), QString::number(page));
            pageQuery.insert(QStringLiteral("per_page"), QString::number(perPage));
            const http::Reply reply =
                co_await send(client, QStringLiteral("GET"), path, pageQuery, std::nullopt);
            CFEnvelope<std::vector<T>> env = checked<std::vector<T>>(reply);
            if (env.result)
                for (T& item : *env.result)
                    list.items.push_back(std::move(item));
            const std::optional<ResultInfo>& info = env.result_info;
            list.total = info && info->total_count ? *info->total_count
                                                   : static_cast<qint64>(list.items.size());
            if (!info || !info->total_pages || page >= *info->total_pages || page == maxPages)
                co_return list;
        }
    }

    template <class T>
    static QCoro::Task<T> graphqlOf(CFClient client, QString query, QJsonObject variables) {
        const QJsonObject body{{QStringLiteral("query"), query},
                               {QStringLiteral("variables"), variables}};
        const QByteArray bytes = bodyBytes(body);
        // A query only reads.
        const http::Reply reply = co_await send(std::move(client), QStringLiteral("POST"),
                                                QStringLiteral("/graphql"), {}, bytes, true);
        std::optional<Resp<T>> resp = json::decodeBytes<Resp<T>>(reply.body);
        const bool hasErrors = resp && resp->errors && !resp->errors->empty();
        if (resp && resp->data && !hasErrors)
            co_return std::move(*resp->data);
        // Without usable data, a body in the REST envelope form would also read as a GraphQL
        // reply (all of its members are optional), and its HTTP status and error code would be
        // lost; it goes to the REST reading.
        if (resp && !isRestEnvelope(reply.body))
            throwGraphQLError(hasErrors ? resp->errors->front().message
                                        : QStringLiteral("Analytics unavailable"));
        throwAnalyticsFallback(reply);
    }

    // Applies the error rule to a REST reply: the envelope when it decoded, says success and the
    // status is below 400; otherwise throws the CFAPIError the rule gives.
    template <class T> static CFEnvelope<T> checked(const http::Reply& reply) {
        std::optional<CFEnvelope<T>> env = json::decodeBytes<CFEnvelope<T>>(reply.body);
        if (!env)
            throwUndecoded(reply);
        if (env->success && reply.status < 400)
            return std::move(*env);
        throwRefused(reply.status, env->errors);
    }

    // A reply that decoded but failed: the first error entry, else "HTTP <status>".
    [[noreturn]] static void throwRefused(int status,
                                          const std::optional<std::vector<CFError>>& errors);
    // Throws the first error entry of the body read as an envelope without a result type, with
    // the reply's status; returns when there is none.
    static void throwEnvelopeError(const http::Reply& reply);
    // A reply that did not decode with the caller's type: the first error entry of the envelope
    // read without a result type, else a message from the status.
    [[noreturn]] static void throwUndecoded(const http::Reply& reply);
    // A GraphQL error: status 403 when the message names a missing authorisation, else 200.
    [[noreturn]] static void throwGraphQLError(const QString& message);
    // An analytics reply that is no GraphQL reply: the REST envelope's first error entry with the
    // real status; for a 401 or 403 without a body, that the token can't read the analytics;
    // else "Unexpected analytics response".
    [[noreturn]] static void throwAnalyticsFallback(const http::Reply& reply);
    // A text reply whose body is a REST envelope with "success" false: its first error entry,
    // else a message of its own. Returns for any other body.
    static void throwIfRefusal(const http::Reply& reply);
    // True when the body's top level is an object with a boolean "success" member.
    static bool isRestEnvelope(const QByteArray& body);

    QString m_token;
    QString m_base;
    std::chrono::milliseconds m_timeout;
    std::optional<http::Authorities> m_caCertificates;
};
