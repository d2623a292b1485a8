#include "access/CFClient.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

namespace {

QString httpStatusMessage(int status) {
    return QStringLiteral("HTTP %1").arg(status);
}

// The bytes as UTF-8 text; every byte of an ill-formed sequence becomes U+FFFD. Stateless, so a
// sequence cut off at the end is replaced rather than held back for input that never comes; a
// leading byte-order mark is kept as U+FEFF, so the text holds exactly what was received.
QString decodeUtf8Lossy(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// base + path (nothing added or removed between them), with the query, when there is one,
// replacing any query the path carried. Names and values are percent-encoded here, every
// reserved character included ("+" would otherwise read as a space), and the address is made
// from the encoded bytes so that the target goes out exactly as built.
QUrl requestUrl(const QString& base, const QString& path, const CFClient::Query& query) {
    const QString text = base + path;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw RequestError(QStringLiteral("The request address \"%1\" is not valid.").arg(text));
    if (query.isEmpty())
        return url;

    QByteArray encoded = url.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    char separator = '?';
    for (auto it = query.constBegin(); it != query.constEnd(); ++it) {
        encoded += separator;
        encoded += QUrl::toPercentEncoding(it.key());
        encoded += '=';
        encoded += QUrl::toPercentEncoding(it.value());
        separator = '&';
    }
    url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid())
        throw RequestError(
            QStringLiteral("The request address \"%1\" is not valid with its query.").arg(text));
    return url;
}

} // namespace

QByteArray CFClient::bodyBytes(const QJsonObject& body) {
    // QJsonDocument would write NaN and infinity silently as null and send something the caller
    // never meant.
    if (!json::allFinite(body))
        throw RequestError(QStringLiteral("The request body holds a number that is not finite "
                                          "(NaN or infinity), so the request was not sent."));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::Task<http::Reply> CFClient::send(CFClient client, QString method, QString path, Query query,
                                        std::optional<QByteArray> body, bool readOnly) {
    http::Request request;
    request.method = method.toLatin1();
    request.url = requestUrl(client.m_base, path, query);
    // http::fetch refuses a header value with a control character before anything is sent; its
    // message names the header only, never the token.
    request.headers.append(
        {QByteArrayLiteral("Authorization"), "Bearer " + client.m_token.toUtf8()});
    if (body)
        request.headers.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = std::move(body);
    request.timeout = client.m_timeout;
    request.readOnly = readOnly;
    request.caCertificates = client.m_caCertificates;
    co_return co_await http::fetch(std::move(request));
}

QCoro::Task<QString> CFClient::textOf(CFClient client, QString path) {
    const http::Reply reply =
        co_await send(std::move(client), QStringLiteral("GET"), std::move(path), {}, std::nullopt);
    if (reply.status >= 400)
        throw CFAPIError(reply.status, std::nullopt, httpStatusMessage(reply.status));
    throwIfRefusal(reply);
    co_return decodeUtf8Lossy(reply.body);
}

void CFClient::throwIfRefusal(const http::Reply& reply) {
    const std::optional<QJsonObject> object = json::parseObject(reply.body);
    if (!object || object->value(QLatin1String("success")) != QJsonValue(false))
        return;
    throwEnvelopeError(reply);
    throw CFAPIError(reply.status, std::nullopt,
                     QStringLiteral("Cloudflare refused the request without saying why."));
}

void CFClient::throwRefused(int status, const std::optional<std::vector<CFError>>& errors) {
    if (errors && !errors->empty())
        throw CFAPIError(status, errors->front().code, errors->front().message);
    throw CFAPIError(status, std::nullopt, httpStatusMessage(status));
}

void CFClient::throwEnvelopeError(const http::Reply& reply) {
    // Read again without looking at "result": only the envelope's own members can fail now.
    const std::optional<CFEnvelope<Empty>> env = json::decodeBytes<CFEnvelope<Empty>>(reply.body);
    if (env && env->errors && !env->errors->empty())
        throw CFAPIError(reply.status, env->errors->front().code, env->errors->front().message);
}

void CFClient::throwUndecoded(const http::Reply& reply) {
    throwEnvelopeError(reply);
    if (reply.status < 400)
        throw CFAPIError(reply.status, std::nullopt,
                         QStringLiteral("Unexpected response from Cloudflare"));
    throw CFAPIError(reply.status, std::nullopt, httpStatusMessage(reply.status));
}

void CFClient::throwGraphQLError(const QString& message) {
    const QString words = message.toLower();
    const bool unauthorised = words.contains(QLatin1String("not authorized")) ||
                              words.contains(QLatin1String("does not have access")) ||
                              words.contains(QLatin1String("authentication"));
    throw CFAPIError(unauthorised ? 403 : 200, std::nullopt, message);
}

void CFClient::throwAnalyticsFallback(const http::Reply& reply) {
    throwEnvelopeError(reply);
    // A refusal with nothing to read: the status itself says what happened.
    if ((reply.status == 401 || reply.status == 403) && reply.body.trimmed().isEmpty())
        throw CFAPIError(
            reply.status, std::nullopt,
            QStringLiteral("This token can't read these analytics (HTTP %1).").arg(reply.status));
    throw CFAPIError(reply.status, std::nullopt, QStringLiteral("Unexpected analytics response"));
}

bool CFClient::isRestEnvelope(const QByteArray& body) {
    const std::optional<QJsonObject> object = json::parseObject(body);
    return object && object->value(QLatin1String("success")).isBool();
}
