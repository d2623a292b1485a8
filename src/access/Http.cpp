#include "access/Http.h"

#include "access/Errors.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace http {

namespace {

struct LaterDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// The errors Qt sets on a complete reply whose HTTP status is 400 or above: status and body are
// intact then. Any other error is the network layer's, also when a status line came first.
bool isStatusError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

QString transportMessage(QNetworkReply::NetworkError error, const QString& errorString,
                         std::chrono::milliseconds timeout, bool statusArrived) {
    switch (error) {
    case QNetworkReply::OperationCanceledError: {
        // A transfer time-out ends the reply as if it had been cancelled.
        const auto seconds = (timeout.count() + 999) / 1000;
        return seconds == 1
                   ? QStringLiteral("The request timed out after 1 second.")
                   : QStringLiteral("The request timed out after %1 seconds.").arg(seconds);
    }
    case QNetworkReply::RemoteHostClosedError:
        return statusArrived
                   ? QStringLiteral("The connection closed before the whole reply arrived.")
                   : QStringLiteral("The connection closed before the server replied.");
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("The server redirected the request to another address; the "
                              "redirect was not followed.");
    default:
        return errorString.isEmpty() ? QStringLiteral("The network request failed.") : errorString;
    }
}

} // namespace

bool hasControlCharacter(const QByteArray& value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCache(nullptr);
    }
    return *manager;
}

QCoro::Task<Reply> fetch(Request request) {
    if (!request.url.isValid() || request.url.isRelative())
        throw RequestError(QStringLiteral("The request address is not valid."));
    for (const auto& [name, value] : request.headers) {
        if (hasControlCharacter(name) || hasControlCharacter(value))
            throw RequestError(QStringLiteral("The %1 header holds a control character, so the "
                                              "request was not sent.")
                                   .arg(QString::fromLatin1(name)));
    }

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    req.setTransferTimeout(static_cast<int>(request.timeout.count()));
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, LaterDeleter> reply(
        request.body ? network().sendCustomRequest(req, request.method, *request.body)
                     : network().sendCustomRequest(req, request.method));
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a complete reply is decoded. A connection that closed, a time-out or a protocol error
    // after the status line leaves a body that is cut short (or empty), which would otherwise be
    // read as the whole answer; a redirect Qt refused to follow would read as an empty success.
    const bool complete = error == QNetworkReply::NoError ||
                          (status.isValid() && status.toInt() >= 400 && isStatusError(error));
    if (!complete)
        throw TransportError(error, transportMessage(error, reply->errorString(), request.timeout,
                                                     status.isValid()));
    co_return Reply{status.isValid() ? status.toInt() : 0, reply->readAll()};
}

} // namespace http
