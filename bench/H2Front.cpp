/*
 * Runs nghttpx as a child process in front of a local server and learns from its access log what
 * clients sent. start() picks a port, launches the process and polls until a connection succeeds;
 * before that the port is 0 and origin() is of no use. mark() notes the log's length and entries()
 * parses what was appended since, so measuring means mark, send, read.
 */
#include "H2Front.h"

#include "support/TestCerts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cmath>

namespace {

// One line per request: the fields of H2Front::Entry, the duration in seconds with three
// decimals. (The log's own clock times are not used: they are kept to the second.)
constexpr char logFormat[] = "$remote_port $alpn $method $path_without_query $request_time";

// Listening on port 0 makes the system choose a free one. The probe closes on return, which
// releases the port for nghttpx; 0 means that listening failed.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

H2Front::H2Front(const TestCerts& certs, quint16 backendPort, int maxStreams)
    : m_certs(certs)
    , m_backendPort(backendPort)
    , m_maxStreams(maxStreams) {}

H2Front::~H2Front() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after five seconds; the last wait collects the ended process
    // before QProcess is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

bool H2Front::start(QString* error) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nghttpx"));
    if (program.isEmpty()) {
        *error = QStringLiteral("nghttpx is not installed (scripts/deps.sh bench installs it)");
        return false;
    }
    if (!m_certs.valid() || !m_dir.isValid()) {
        *error = m_certs.valid() ? QStringLiteral("no temporary folder") : m_certs.error();
        return false;
    }
    m_port = freePort();
    const QString backend = QStringLiteral("127.0.0.1,%1").arg(m_backendPort);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("nghttpx.out")));
    // The empty configuration keeps the machine's own nghttpx settings out of the measurement. The
    // two bare arguments at the end are positional: the private key, then the certificate.
    m_process.start(
        program,
        {QStringLiteral("--conf=/dev/null"), QStringLiteral("--frontend=127.0.0.1,%1").arg(m_port),
         QStringLiteral("--backend=") + backend, QStringLiteral("--workers=1"),
         QStringLiteral("--no-ocsp"),
         QStringLiteral("--frontend-http2-max-concurrent-streams=%1").arg(m_maxStreams),
         QStringLiteral("--backend-connections-per-frontend=0"),
         QStringLiteral("--accesslog-file=") + m_dir.filePath(QStringLiteral("access.log")),
         QStringLiteral("--accesslog-format=") + QLatin1String(logFormat), m_certs.keyFile(),
         m_certs.certificateFile()});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("nghttpx did not start: ") + m_process.errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // A started process need not be listening yet, so connecting is the test. The loop also ends
    // early if nghttpx exits, for instance over a bad option.
    while (waited.elapsed() < 10000 && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    *error = QStringLiteral("nghttpx does not listen on port %1; see %2")
                 .arg(m_port)
                 .arg(m_dir.filePath(QStringLiteral("nghttpx.out")));
    // The message names a file in this folder, so the folder has to survive for someone to read
    // it.
    m_dir.setAutoRemove(false);
    return false;
}

QString H2Front::origin() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

void H2Front::mark() {
    // A log that does not exist yet has size 0, so reading then starts at its beginning.
    m_logOffset = QFile(m_dir.filePath(QStringLiteral("access.log"))).size();
}

QList<H2Front::Entry> H2Front::entries() const {
    QList<Entry> entries;
    QFile file(m_dir.filePath(QStringLiteral("access.log")));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logOffset))
        return entries;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Drops the empty piece after the final newline and whatever else lacks the five fields.
        // "40112 h2 GET /zones 0.051" becomes an entry of 51 ms, rounded because the product can
        // land just below the whole number.
        if (f.size() == 5)
            entries.append({f[0], f[1], f[2], f[3], std::llround(f[4].toDouble() * 1000.0)});
    }
    return entries;
}
