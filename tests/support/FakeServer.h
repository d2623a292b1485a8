#pragma once

// The fake Cloudflare (and R2) server of the tests: real HTTP/1.1 on 127.0.0.1 at a free port.
// Replies are scripted by method and path (the target without its query); each request takes the
// next scripted reply of its route and the last one repeats. Every request is recorded with its
// raw target, headers and body. A reply can be delayed, or held until release() is called.
//
// A server on the main thread answers every request the process still has on its way to it
// before it goes (the last work of a store the test has dropped, say): such a request would
// otherwise fail in the next test ("Connection refused") or reach the next test's server on the
// same port.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

struct RecordedRequest {
    QByteArray method;
    QByteArray target;                            // exactly as on the request line
    QByteArray path;                              // the target up to "?"
    QByteArray query;                             // the target after "?", or empty
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, in arrival order
    QByteArray body;
    int connection = 0;    // the number of the connection it came on, from 1 in accepted order
    qint64 headersAt = 0;  // when its header block was complete (ms since the epoch)
    qint64 receivedAt = 0; // when its body was complete
    qint64 answeredAt = 0; // when its reply was written; 0 while it has none

    // The value of the named header (lower-case name), or a null array when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;   // wait this long before answering
    bool hold = false; // answer only when release() is called
    bool drop = false; // close the connection without answering
    // When not negative, the Content-Length sent in place of the body's size: a larger number
    // announces bytes that never come.
    qint64 announcedLength = -1;
    bool stall = false; // after the reply's bytes, keep the connection open and send nothing

    static ScriptedReply json(int status, const QByteArray& body);
    static ScriptedReply text(int status, const QByteArray& body, const QByteArray& type);
    // Announces `announced` body bytes, sends only `body` and closes the connection.
    static ScriptedReply cutShort(int status, const QByteArray& body, qint64 announced);
    // Sends the status line and headers (announcing `announced` body bytes), then nothing more;
    // the connection stays open until the client gives up.
    static ScriptedReply stalled(int status, qint64 announced);
};

class FakeServer : public QObject {
    Q_OBJECT
public:
    explicit FakeServer(QObject* parent = nullptr);
    // Serves over TLS with the given server configuration (certificate and key).
    explicit FakeServer(const QSslConfiguration& tls, QObject* parent = nullptr);
    ~FakeServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>", or "https://…" over TLS
    QString origin() const;
    // How many connections were accepted.
    int connections() const { return m_connections; }
    // Keeps connections open after a reply (by default each reply closes its connection).
    void setKeepAlive(bool on) { m_keepAlive = on; }

    void on(const QByteArray& method, const QByteArray& path, const ScriptedReply& reply);
    void onJson(const QByteArray& method, const QByteArray& path, int status,
                const QByteArray& body) {
        on(method, path, ScriptedReply::json(status, body));
    }

    // Replaces what the route answers: the next request takes the first of these replies.
    void script(const QByteArray& method, const QByteArray& path,
                const QList<ScriptedReply>& replies);

    // Answers requests by code before the scripted routes: when the responder gives a reply, that
    // reply is used (held, delayed and dropped replies work as scripted); when it gives nothing,
    // the routes answer. Fakes of other services (FakeS3) are built on it.
    using Responder = std::function<std::optional<ScriptedReply>(const RecordedRequest&)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    const QList<RecordedRequest>& requests() const { return m_requests; }
    int count(const QByteArray& method, const QByteArray& path) const;
    void clearRequests() {
        m_cleared += m_requests.size();
        m_requests.clear();
    }

    // Answers every held request; returns how many were released.
    int release();
    // Answers the held request that came first; false when none is held.
    bool releaseFirst();
    int heldCount() const { return m_held.size(); }

Q_SIGNALS:
    void requestReceived();

private:
    void accept();
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, RecordedRequest request);
    // Writes the reply to the request with the given serial number (its place counted over all
    // requests, also those cleared since).
    void answer(QTcpSocket* socket, const ScriptedReply& reply, qsizetype serial);

    QTcpServer* m_server;
    bool m_tls = false;
    bool m_keepAlive = false;
    int m_connections = 0;
    struct Pending {
        int connection = 0;
        QByteArray bytes;
        qint64 headersAt = 0; // when the header block of the request at the front was complete
    };
    QHash<QTcpSocket*, Pending> m_buffers;
    QMap<QPair<QByteArray, QByteArray>, QList<ScriptedReply>> m_routes;
    QHash<QPair<QByteArray, QByteArray>, int> m_served;
    QList<RecordedRequest> m_requests;
    struct Held {
        QPointer<QTcpSocket> socket;
        ScriptedReply reply;
        qsizetype serial;
    };
    QList<Held> m_held;
    qsizetype m_cleared = 0; // requests removed by clearRequests()
    bool m_going = false;    // the server is being destroyed: no reply is held any more
    Responder m_responder;
};

// The requests the process has on their way (to the port, when one is given), finished ones
// whose reply was not handled yet included.
qsizetype requestsInFlight(std::optional<quint16> port = std::nullopt);
// Runs the event loop until requestsInFlight(port) is 0; false when that takes longer than
// `timeoutMs`.
bool drainRequests(int timeoutMs = 20000, std::optional<quint16> port = std::nullopt);
