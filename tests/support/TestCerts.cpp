/*
 * Makes the certificates by running the openssl command several times in a temporary folder, then
 * loads the results. The constructor does all of this work and stops at the first step that fails,
 * leaving the reason in the error text that valid() looks at. The server's certificate and key
 * stay on disk and are read again for each server configuration, while the two authorities are
 * kept in memory and turned into PEM on request.
 */
#include "support/TestCerts.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>

namespace {

// Only what the commands below read: no system configuration file is involved.
constexpr char config[] = R"([req]
distinguished_name = dn
[dn]
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
authorityKeyIdentifier = keyid
)";

// The options that make "openssl req" create a P-256 key along with its certificate or request.
// "-nodes" leaves the key without a passphrase, so nothing prompts and the key file can be read as
// it is.
QStringList newKey(const QString& keyFile) {
    return {QStringLiteral("-newkey"),
            QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),
            QStringLiteral("-keyout"),
            keyFile};
}

} // namespace

TestCerts::TestCerts() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString cnf = m_dir.filePath(QStringLiteral("openssl.cnf"));
    QFile file(cnf);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(cnf);
        return;
    }
    // Closing writes out what QFile still buffers, so openssl finds the whole configuration.
    file.close();
    const auto path = [this](const char* name) { return m_dir.filePath(QLatin1String(name)); };
    // Shared by the two self-signed authorities. The server's request does not use it, since a
    // validity period belongs to a certificate and is given when the request is signed.
    const QStringList common{QStringLiteral("-config"), cnf, QStringLiteral("-days"),
                             QStringLiteral("2")};
    const bool made =
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509"),
                        QStringLiteral("-extensions"), QStringLiteral("authority"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=Orvex test authority"),
                        QStringLiteral("-out"), path("ca.pem")} +
            common + newKey(path("ca.key"))) &&
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509"),
                        QStringLiteral("-extensions"), QStringLiteral("authority"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=Orvex other authority"),
                        QStringLiteral("-out"), path("other.pem")} +
            common + newKey(path("other.key"))) &&
        run(QStringList{QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-config"),
                        cnf, QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                        QStringLiteral("-out"), path("server.csr")} +
            newKey(path("server.key"))) &&
        run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             path("server.csr"), QStringLiteral("-CA"), path("ca.pem"), QStringLiteral("-CAkey"),
             path("ca.key"), QStringLiteral("-set_serial"), QStringLiteral("1"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), cnf,
             QStringLiteral("-extensions"), QStringLiteral("server"), QStringLiteral("-out"),
             path("server.pem")});
    if (!made)
        return;
    m_authority = QSslCertificate::fromPath(path("ca.pem"));
    m_other = QSslCertificate::fromPath(path("other.pem"));
    // fromPath() gives an empty list for a file it cannot read, so each authority has to come out
    // as exactly one certificate.
    if (m_authority.size() != 1 || m_other.size() != 1)
        m_error = QStringLiteral("the authorities made cannot be read");
}

bool TestCerts::run(const QStringList& arguments) {
    QProcess openssl;
    // openssl reports its errors on standard error; merging the channels brings them into the
    // readAll() below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when the program could not be started, so a missing command ends here as
    // well as a run of over 30 s, a crash or a non-zero exit code.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed (is the openssl command installed? "
                                 "scripts/deps.sh test installs it): %2")
                      .arg(arguments.value(0), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

// Valid only after the constructor succeeded, as it reads the files made there. The key is loaded
// as an elliptic curve key, which must match the kind newKey() asks for.
QSslConfiguration TestCerts::serverConfiguration() const {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(certificateFile()));
    QFile key(keyFile());
    if (key.open(QIODevice::ReadOnly))
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    // The server asks its clients for no certificate; the client's check of the server is not
    // affected.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

QString TestCerts::certificateFile() const {
    return m_dir.filePath(QStringLiteral("server.pem"));
}

// The path stays good only as long as this object, whose temporary folder holds the file.
QString TestCerts::keyFile() const {
    return m_dir.filePath(QStringLiteral("server.key"));
}

http::Authorities TestCerts::pem(const QList<QSslCertificate>& certificates) {
    http::Authorities pems;
    for (const QSslCertificate& certificate : certificates)
        pems.append(certificate.toPem());
    return pems;
}
