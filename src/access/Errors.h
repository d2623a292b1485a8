#pragma once

#include "platform/Failure.h"

#include <QtGlobal>

#include <optional>

// An API failure: the reply's HTTP status (0 when the reply was not HTTP), the first Cloudflare
// error entry's code when there was one, and the message shown to the user.
class CFAPIError : public Failure {
public:
    CFAPIError(int status, std::optional<qint64> code, QString message)
        : Failure(std::move(message))
        , m_status(status)
        , m_code(code) {}

    int status() const { return m_status; }
    std::optional<qint64> code() const { return m_code; }

private:
    int m_status;
    std::optional<qint64> m_code;
};

// The network layer failed, before or after the status line: no connection, a connection that
// closed before the whole reply arrived, a time-out, a TLS problem, a redirect that was not
// followed. Nothing of the reply is used. `networkError` is the QNetworkReply error code.
class TransportError : public Failure {
public:
    TransportError(int networkError, QString message)
        : Failure(std::move(message))
        , m_networkError(networkError) {}

    int networkError() const { return m_networkError; }

private:
    int m_networkError;
};

// A request that could not be formed (an address that does not parse, a header value with a
// control character, a body that cannot be written as JSON). Nothing was sent.
class RequestError : public Failure {
public:
    using Failure::Failure;
};

// The R2 listing client's error; its message is shown as it stands. `status` is the HTTP status
// of the reply that failed, 0 when the failure came from no reply (an address that could not be
// formed, a token id that could not be read).
class S3Error : public Failure {
public:
    explicit S3Error(QString message, int status = 0)
        : Failure(std::move(message))
        , m_status(status) {}

    int status() const { return m_status; }

private:
    int m_status;
};
