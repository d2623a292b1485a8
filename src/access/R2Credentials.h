#pragma once

// R2's S3 endpoint signs with an access key id and a secret, while the user gives Orvex only an
// API token. The access key id is the token's own id, read from Cloudflare's token-verify
// endpoints; the secret is the lower-case hex SHA-256 of the token. Both live in memory only:
// the last derived client is kept for reuse and never written anywhere.

#include "access/S3Client.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class R2Credentials {
public:
    // `restBase` is the Cloudflare REST base the verify requests go to; `r2Endpoint`, when
    // given, replaces the account's R2 endpoint in the clients made (tests use a local server).
    // `timeout` is how long each verify request, and each listing of the clients made, may take.
    explicit R2Credentials(QString restBase, std::optional<QString> r2Endpoint = std::nullopt,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // A client for the account signed with the token's credentials; the cached one when it was
    // made for the same token and account. Throws S3Error when the token's id can't be read.
    QCoro::Task<S3Client> s3Client(QString accountID, QString token);

    // Forgets the cached client (a new token was applied).
    void reset();

    bool hasCachedClient() const;

    static QString deriveSecret(const QString& token);

private:
    struct Entry {
        QString token;
        QString account;
        S3Client client;
    };
    struct State {
        QString restBase;
        std::optional<QString> r2Endpoint;
        std::chrono::milliseconds timeout;
        std::optional<Entry> cache;
    };

    static QCoro::Task<S3Client> derive(std::weak_ptr<State> state, QString restBase,
                                        std::optional<QString> r2Endpoint,
                                        std::chrono::milliseconds timeout, QString accountID,
                                        QString token);

    std::shared_ptr<State> m_state;
};
