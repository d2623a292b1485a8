#pragma once

// An HTTP/2 server over TLS in front of the fake server: nghttpx (Debian's nghttp2-proxy) on a
// free port of 127.0.0.1, with the test certificate, forwarding every request to the fake server
// over HTTP/1.1. It announces the given number of concurrent streams per connection, and logs
// each request: the client's port (one per connection), the protocol, and how long the request
// took at the front, from its headers to its reply.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TestCerts;

class H2Front {
public:
    struct Entry {
        QByteArray connection; // the client's port
        QByteArray protocol;   // "h2", "http/1.1"
        QByteArray method;
        QByteArray path; // without the query
        qint64 durationMs = 0;
    };

    H2Front(const TestCerts& certs, quint16 backendPort, int maxStreams);
    ~H2Front();
    H2Front(const H2Front&) = delete;
    H2Front& operator=(const H2Front&) = delete;

    // Starts the server and waits until it listens; false with a reason when it could not.
    bool start(QString* error);
    // "https://127.0.0.1:<port>"
    QString origin() const;

    // Forgets the requests logged so far.
    void mark();
    // The requests finished since the last mark().
    QList<Entry> entries() const;

private:
    const TestCerts& m_certs;
    quint16 m_backendPort;
    int m_maxStreams;
    quint16 m_port = 0;
    QTemporaryDir m_dir;
    QProcess m_process;
    qint64 m_logOffset = 0;
};
