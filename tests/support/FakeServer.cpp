/*
 * Serves scripted HTTP answers on a loopback port, driven by the Qt event loop. Each accepted
 * connection gets a buffer, from which complete requests are cut, recorded and matched to a reply:
 * the responder's first, then the route's script, then a default. The reply is written at once,
 * after a delay, or when a test releases it, and a serial number leads back to the recorded
 * request to note when that happened. The in-flight helpers look at the client side instead, so
 * the destructor can wait until nothing is left on its way to this port.
 */
#include "support/FakeServer.h"

#include "access/NetworkModule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>

// Parsed names are stored in lower case and compared exactly, so ask in lower case. The first of
// several equal names wins; an empty result can also mean an empty value, which hasHeader() tells
// apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return true;
    return false;
}

ScriptedReply ScriptedReply::json(int status, const QByteArray& body) {
    return text(status, body, "application/json");
}

ScriptedReply ScriptedReply::text(int status, const QByteArray& body, const QByteArray& type) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({"Content-Type", type});
    return reply;
}

// With 10 bytes of body and 100 announced, the client still waits for 90 when the connection
// closes; that close comes from answer() and needs keep-alive off.
ScriptedReply ScriptedReply::cutShort(int status, const QByteArray& body, qint64 announced) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.announcedLength = announced;
    return reply;
}

ScriptedReply ScriptedReply::stalled(int status, qint64 announced) {
    ScriptedReply reply;
    reply.status = status;
    reply.announcedLength = announced;
    reply.stall = true;
    return reply;
}

namespace {

// Connections a client may open at once before the server accepts them: a proxy in front opens
// one per request of a fan-out, and a full queue would make it try again a second later.
constexpr int backlog = 1024;

// A GraphQL analytics query (the API's /graphql, below whatever root the test serves it at).
bool isAnalytics(const RecordedRequest& request) {
    return request.method == "POST" && request.path.endsWith("/graphql");
}

} // namespace

FakeServer::FakeServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    // The backlog is handed to the system by listen(), so it has to be set first. Port 0 below
    // lets the system pick a free port, which port() reports.
    m_server->setListenBacklogSize(backlog);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeServer: cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, &FakeServer::accept);
}

FakeServer::FakeServer(const QSslConfiguration& tls, QObject* parent)
    : QObject(parent)
    , m_tls(true) {
    auto* server = new QSslServer(this);
    server->setSslConfiguration(tls);
    m_server = server;
    m_server->setListenBacklogSize(backlog);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeServer: cannot listen on 127.0.0.1");
    // A TLS connection is handed over once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeServer::accept);
}

void FakeServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, Pending{++m_connections, {}, 0});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The signal comes from the socket itself, so it is deleted later and not while it is
        // still emitting.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected raise no signal of their own here;
        // without this call such a request could wait forever.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

FakeServer::~FakeServer() {
    // The process's requests are made on the main thread; a server of its own thread (the
    // benchmarks') is ended by its owner once the client is done. Whoever scripted answers by
    // code may be gone already: what is left is answered from the routes.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    // The order matters: with m_going set, requests that arrive during the wait are no longer
    // held, and release() frees those held already. Otherwise the wait would run to its 20
    // seconds.
    m_responder = {};
    m_going = true;
    release();
    if (!drainRequests(20000, port()))
        qWarning("FakeServer: a request to the server was still on its way when it went.");
}

qsizetype requestsInFlight(std::optional<quint16> port) {
    if (!http::loadedModule()) // nothing was ever sent
        return 0;
    const QList<QNetworkReply*> replies = http::network().findChildren<QNetworkReply*>();
    // Replies are children of the manager until deleted, so a finished one still counts while it
    // exists. A URL without an explicit port reports -1 and matches no given port.
    return std::count_if(replies.cbegin(), replies.cend(), [port](const QNetworkReply* r) {
        return !port || r->url().port() == *port;
    });
}

bool drainRequests(int timeoutMs, std::optional<quint16> port) {
    // Events are processed while waiting, so replies and delay timers can go on; false means the
    // time ran out first.
    return QTest::qWaitFor([port] { return requestsInFlight(port) == 0; }, timeoutMs);
}

quint16 FakeServer::port() const {
    return m_server->serverPort();
}

QString FakeServer::origin() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QLatin1String("https") : QLatin1String("http"))
        .arg(port());
}

void FakeServer::on(const QByteArray& method, const QByteArray& path, const ScriptedReply& reply) {
    // The count of served replies stays as it is: if a single reply was served twice, one added
    // now is next, at min(2, 1) = 1. script() starts the count again.
    m_routes[{method, path}].append(reply);
}

void FakeServer::script(const QByteArray& method, const QByteArray& path,
                        const QList<ScriptedReply>& replies) {
    m_routes[{method, path}] = replies;
    m_served.remove({method, path});
}

int FakeServer::count(const QByteArray& method, const QByteArray& path) const {
    int n = 0;
    for (const RecordedRequest& r : m_requests)
        if (r.method == method && r.path == path)
            ++n;
    return n;
}

int FakeServer::release() {
    // The list is emptied first, so a reply held while these go out waits for the next call. The
    // result also counts replies whose client has gone.
    const auto held = std::exchange(m_held, {});
    for (const Held& h : held)
        if (h.socket)
            answer(h.socket, h.reply, h.serial);
    return held.size();
}

bool FakeServer::releaseFirst() {
    if (m_held.isEmpty())
        return false;
    const Held first = m_held.takeFirst();
    if (first.socket)
        answer(first.socket, first.reply, first.serial);
    return true;
}

void FakeServer::onReadyRead(QTcpSocket* socket) {
    Pending& pending = m_buffers[socket];
    QByteArray& buffer = pending.bytes;
    buffer += socket->readAll();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // One read may bring several requests or part of one; the loop ends when no complete request
    // is left in the buffer.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Set once per request: when the body comes in later reads, the headers are parsed again
        // but keep their first time.
        if (!pending.headersAt)
            pending.headersAt = now;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        // value() gives an empty array for a missing word, so a malformed request line leads to
        // empty fields and not to an index out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype mark = request.target.indexOf('?');
        request.path = mark < 0 ? request.target : request.target.left(mark);
        request.query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name == "content-length")
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n": headers ending at 100 with a body of 20 make 124
        // bytes. Without a Content-Length the body counts as empty.
        const qsizetype total = headerEnd + 4 + length;
        if (buffer.size() < total)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        request.connection = pending.connection;
        request.headersAt = std::exchange(pending.headersAt, 0);
        request.receivedAt = now;
        // Taken out before handling, because handle() emits a signal and the next turn must start
        // at the following request.
        buffer.remove(0, total);
        handle(socket, std::move(request));
    }
}

void FakeServer::handle(QTcpSocket* socket, RecordedRequest request) {
    const QPair<QByteArray, QByteArray> route{request.method, request.path};
    m_requests.append(std::move(request));
    // A position that stays valid when m_cleared grows: answer() subtracts m_cleared to get the
    // index, and a negative result means the record is gone.
    const qsizetype serial = m_cleared + m_requests.size() - 1;

    ScriptedReply reply;
    const auto it = m_routes.constFind(route);
    if (std::optional<ScriptedReply> answered =
            m_responder ? m_responder(m_requests.constLast()) : std::nullopt) {
        reply = std::move(*answered);
    } else if (it == m_routes.constEnd() || it->isEmpty()) {
        // Unscripted, the analytics endpoint that every refresh asks answers with no data, as
        // Cloudflare does for zones without traffic; a test that wants it to fail scripts that.
        // Any other route is not found.
        if (isAnalytics(m_requests.constLast()))
            reply = ScriptedReply::json(200, R"({"data":{"viewer":{"zones":[]}},"errors":null})");
        else
            reply = ScriptedReply::text(404, "no scripted reply for this route", "text/plain");
    } else {
        const int served = m_served.value(route);
        // The last reply repeats: with two scripted, requests one to four get indexes 0, 1, 1, 1.
        reply = it->at(std::min<qsizetype>(served, it->size() - 1));
        m_served[route] = served + 1;
    }
    // The request is recorded and its reply chosen by now, but nothing is sent; a route changed in
    // a slot affects later requests only.
    Q_EMIT requestReceived();

    // Holding comes before the delay, so a held reply goes out on release without waiting its
    // delayMs.
    if (reply.hold && !m_going) {
        m_held.append({QPointer<QTcpSocket>(socket), reply, serial});
    } else if (reply.delayMs > 0) {
        // The client may disconnect during the delay, which deletes the socket; the guard is then
        // null and nothing is written.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply, serial] {
            if (guard)
                answer(guard, reply, serial);
        });
    } else {
        answer(socket, reply, serial);
    }
}

void FakeServer::answer(QTcpSocket* socket, const ScriptedReply& reply, qsizetype serial) {
    if (const qsizetype at = serial - m_cleared; at >= 0 && at < m_requests.size())
        m_requests[at].answeredAt = QDateTime::currentMSecsSinceEpoch();
    if (reply.drop) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // A negative announcedLength means the body's real size; 0 or more is sent as it stands, even
    // if the body differs.
    const qint64 length = reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size();
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += m_keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    // disconnectFromHost() closes only after the written bytes have gone out, unlike the abort()
    // above. A stalled reply leaves the client waiting on an open connection.
    if (!reply.stall && !m_keepAlive)
        socket->disconnectFromHost();
}
