#pragma once

// The one HTTP road of the access layer: every request to Cloudflare and to R2 goes out through
// `http::fetch` on the process's single QNetworkAccessManager. That manager, with Qt's network
// library and what it brings (Kerberos, the proxy library), lives in the network module
// (access/network, loaded by access/NetworkModule on the first request), so the program starts and
// draws its first window without them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace http {

using namespace std::chrono_literals;

// Certificate authorities, each one certificate in PEM.
using Authorities = QList<QByteArray>;

struct Request {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    std::chrono::milliseconds timeout = 30s;
    // The request only reads, whatever its method (a GraphQL query is a POST): it is handled as
    // a GET, so Qt may send it once more when its connection closes before any reply byte.
    bool readOnly = false;
    // The authorities a TLS server's certificate must chain to, in place of the system's (tests
    // pass the authority of their local server); absent: the system's.
    std::optional<Authorities> caCertificates;
};

struct Reply {
    int status = 0; // the HTTP status; 0 when the reply was not an HTTP reply
    QByteArray body;
};

// Sends the request and waits for the whole reply. A complete reply with any HTTP status (4xx and
// 5xx included) is returned. Every failure of the network layer throws TransportError, whether
// or not a status line came first: no connection, a connection that closed or was reset, a
// time-out, a body shorter than announced, a protocol error, a redirect that was not followed.
// A header value with a control character, or an invalid address, throws RequestError and
// nothing is sent. A network module that cannot be loaded throws TransportError. Redirects are
// followed only within the same origin.
//
// A write (any method but GET, unless the request says it only reads) goes out at most once: when
// its connection closes before a reply, the call fails with TransportError rather than sending it
// again. Replies are asked for uncompressed, so that a body shorter than its announced length is
// always noticed.
QCoro::Task<Reply> fetch(Request request);

// True when the value holds a byte that may not stand in an HTTP header (CR, LF, NUL, ...).
bool hasControlCharacter(const QByteArray& value);

// The process-wide network access manager, made on first use on the main thread (loading the
// network module). Its TLS connections send small writes at once (no Nagle wait; see LowDelay.h).
QNetworkAccessManager& network();

// Closes every connection of the network manager and ends its network thread (a later request
// starts a new one), once the thread has finished its work. Nothing to do before the first
// request.
void resetConnections();

// Aborts the requests still running; true when there were any. Nothing to do before the first
// request.
bool abortRunning();

} // namespace http
