#pragma once

// Certificates for talking to the fake servers over TLS: a certificate authority made for the
// run, a server certificate it signed for 127.0.0.1 and localhost, and a second authority that
// signed nothing. They are made with the openssl command into a temporary folder that goes with
// this object; no key is kept anywhere else.

#include "access/Http.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

class TestCerts {
public:
    TestCerts();

    // False when the openssl command is missing or failed; error() says why.
    bool valid() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // The authority that signed the server certificate, and one that did not (in PEM, as the
    // access layer takes them).
    http::Authorities authority() const { return pem(m_authority); }
    http::Authorities otherAuthority() const { return pem(m_other); }

    // A server configuration with the certificate and its key.
    QSslConfiguration serverConfiguration() const;

    // The PEM files of the server certificate and its key (for servers started as programs).
    QString certificateFile() const;
    QString keyFile() const;

private:
    bool run(const QStringList& arguments);
    static http::Authorities pem(const QList<QSslCertificate>& certificates);

    QTemporaryDir m_dir;
    QString m_error;
    QList<QSslCertificate> m_authority;
    QList<QSslCertificate> m_other;
};
