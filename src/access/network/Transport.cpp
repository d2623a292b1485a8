// The network module's side of `http::fetch`: the request goes out on the process's single
// QNetworkAccessManager. Built into orvex-network.so, which hands the program its functions
// through `orvex_network_functions` (see access/NetworkModule.h) and exports nothing else.

#include "access/Errors.h"
#include "access/Http.h"
#include "access/LowDelay.h"
#include "access/NetworkModule.h"
#include "access/network/NetworkThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cstring>
#include <memory>

namespace http {

namespace {

QNetworkAccessManager& networkManager();

struct LaterDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// The body of a write, readable once only. When a connection closes before any reply byte, Qt
// sends the request again, writes included, and it rewinds the body to do so; a body that
// cannot be rewound makes it fail with ContentReSendError instead. So a write that may have
// reached the server is never carried out twice.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override {
        return m_bytes.size() - m_position + QIODevice::bytesAvailable();
    }
    bool atEnd() const override {
        return m_position == m_bytes.size() && QIODevice::bytesAvailable() == 0;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_position);
        std::memcpy(data, m_bytes.constData() + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

// Hands the request to Qt. GET and other reads keep Qt's own handling (they may go out again
// when a kept-alive connection turns out closed); every other method goes out at most once, a
// write without a body with an empty one-shot body.
QNetworkReply* send(QNetworkRequest request, const Request& what) {
    if (what.method == "GET" || what.readOnly)
        return what.body ? networkManager().sendCustomRequest(request, what.method, *what.body)
                         : networkManager().sendCustomRequest(request, what.method);
    const QByteArray bytes = what.body.value_or(QByteArray());
    // Without buffering, Qt streams the body straight from the device; it needs the length
    // up front for that.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    auto* body = new OneShotBody(bytes);
    QNetworkReply* reply = networkManager().sendCustomRequest(request, what.method, body);
    body->setParent(reply);
    return reply;
}

// The announced length of a reply that carries a body, or nothing. Qt may finish a reply whose
// connection closed part-way through its body as if it were complete (when the close and the
// last bytes arrive together), so the length is checked again.
std::optional<qint64> announcedLength(const QNetworkReply& reply, const QByteArray& method,
                                      int status) {
    if (method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200))
        return std::nullopt;
    const QByteArray header = reply.rawHeader("Content-Length");
    bool ok = false;
    const qint64 length = header.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional(length) : std::nullopt;
}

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

QString cutShortMessage() {
    return QStringLiteral("The connection closed before the whole reply arrived.");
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
        return statusArrived ? cutShortMessage()
                             : QStringLiteral("The connection closed before the server replied.");
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("The connection closed before the server replied. The request was "
                              "not sent again, so it may or may not have been carried out.");
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("The server redirected the request to another address; the "
                              "redirect was not followed.");
    default:
        return errorString.isEmpty() ? QStringLiteral("The network request failed.") : errorString;
    }
}

} // namespace

namespace {

// Ends the manager's network thread once it has finished what it was doing (see NetworkThread.h):
// Qt stops the thread when the connection cache is cleared.
void stopNetworkThread(QNetworkAccessManager& manager) {
    constexpr auto limit = std::chrono::seconds(5);
    awaitNetworkThreadIdle(QDeadlineTimer(limit));
    manager.clearConnectionCache();
    awaitNetworkThreadGone(QDeadlineTimer(limit));
}

// Made on first use, on the main thread, a child of the application.
QPointer<QNetworkAccessManager> manager;

// Stops the network thread while the application object is being destroyed, from its post
// routines, which run before it sends `destroyed`. The thread closes the connections its cache
// still holds as it exits, and closing a TLS connection asks Qt for its TLS back end. Qt deletes
// its back ends on the application's `destroyed`, before the application's children go: a thread
// stopped after that has Qt look for a back end again with no application, which it reports as
// a warning ("QObject::connect(QObject, Unknown): invalid nullptr parameter").
void stopWithTheApplication() {
    if (manager)
        stopNetworkThread(*manager);
}

QNetworkAccessManager& networkManager() {
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine(stopWithTheApplication);
        manager->setCache(nullptr);
        // A new connection has just finished its handshake: its requests follow, and a body
        // must not wait for the server to acknowledge its headers.
        QObject::connect(
            manager, &QNetworkAccessManager::encrypted, manager, [](QNetworkReply* reply) {
                setLowDelayOnConnectionsTo(static_cast<quint16>(reply->url().port(443)));
            });
    }
    return *manager;
}

QNetworkAccessManager* managerOf() {
    return &networkManager();
}

void resetAll() {
    stopNetworkThread(networkManager());
}

bool abortAll() {
    if (!manager)
        return false;
    bool running = false;
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) {
            reply->abort();
            running = true;
        }
    }
    return running;
}

// The authorities in PEM, read once: a refresh sends hundreds of requests with the same ones, and
// reading a certificate costs more than sending a request.
const QList<QSslCertificate>& authoritiesFrom(const Authorities& pems) {
    static Authorities read;
    static QList<QSslCertificate> certificates;
    if (pems != read) {
        certificates.clear();
        for (const QByteArray& pem : pems)
            certificates += QSslCertificate::fromData(pem, QSsl::Pem);
        read = pems;
    }
    return certificates;
}

// The request has been checked (see http::fetch).
QCoro::Task<Reply> transfer(Request request) {
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    req.setTransferTimeout(static_cast<int>(request.timeout.count()));
    // Qt decompresses a compressed reply itself and then drops its announced length, and it
    // reads a compressed body cut short as complete; an uncompressed reply keeps a length that
    // can be checked.
    req.setRawHeader("Accept-Encoding", "identity");
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    if (request.caCertificates) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(authoritiesFrom(*request.caCertificates));
        req.setSslConfiguration(tls);
    }

    std::unique_ptr<QNetworkReply, LaterDeleter> reply(send(req, request));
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
    const int code = status.isValid() ? status.toInt() : 0;
    QByteArray body = reply->readAll();
    const std::optional<qint64> length = announcedLength(*reply, request.method, code);
    if (length && body.size() != *length)
        throw TransportError(QNetworkReply::RemoteHostClosedError, cutShortMessage());
    co_return Reply{code, std::move(body)};
}

} // namespace

} // namespace http

extern "C" __attribute__((visibility("default"))) const http::ModuleFunctions*
orvex_network_functions() {
    static const http::ModuleFunctions functions{http::kModuleVersion, http::transfer,
                                                 http::managerOf, http::resetAll, http::abortAll};
    return &functions;
}
