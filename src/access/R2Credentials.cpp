/*
 * Derives R2 signing clients from an API token and remembers the latest one. A request first
 * compares the cache with the token and account, then asks the verify endpoints for the token's
 * id, and finally builds the client and stores it. The cache sits in a shared State that the
 * running coroutine holds only weakly, so the owner can be destroyed in the meantime.
 */
#include "access/R2Credentials.h"

#include "access/CFClient.h"
#include "access/Errors.h"
#include "access/RestModels.h"
#include "access/SigV4.h"

#include <QUrl>

namespace {

const QString kNoTokenId = QStringLiteral("Couldn't read the token id needed to sign R2 requests.");

} // namespace

R2Credentials::R2Credentials(QString restBase, std::optional<QString> r2Endpoint,
                             std::chrono::milliseconds timeout)
    : m_state(
          std::make_shared<State>(State{std::move(restBase), std::move(r2Endpoint), timeout, {}})) {
}

QCoro::Task<S3Client> R2Credentials::s3Client(QString accountID, QString token) {
    return derive(m_state, m_state->restBase, m_state->r2Endpoint, m_state->timeout,
                  std::move(accountID), std::move(token));
}

void R2Credentials::reset() {
    m_state->cache.reset();
}

bool R2Credentials::hasCachedClient() const {
    return m_state->cache.has_value();
}

// Hashes the UTF-8 bytes of the token, giving 64 hex digits.
QString R2Credentials::deriveSecret(const QString& token) {
    return QString::fromLatin1(sigv4::hex(sigv4::sha256(token.toUtf8())));
}

// Static, with its settings passed by value, so nothing after a suspension reads the R2Credentials
// object.
QCoro::Task<S3Client> R2Credentials::derive(std::weak_ptr<State> weak, QString restBase,
                                            std::optional<QString> r2Endpoint,
                                            std::chrono::milliseconds timeout, QString accountID,
                                            QString token) {
    // The strong reference ends with this block; held across the requests, it would keep the state
    // alive after its owner.
    if (const auto state = weak.lock()) {
        const auto& cache = state->cache;
        if (cache && cache->token == token && cache->account == accountID)
            co_return cache->client;
    }

    // A client of its own: the token checked here need not be the one currently applied.
    const CFClient api(token, restBase, timeout);
    std::optional<QString> tokenId;
    try {
        tokenId = (co_await api.get<Verify>(QStringLiteral("/user/tokens/verify"))).id;
    } catch (...) {
        // Account-scoped tokens are verified under their account instead.
    }
    if (!tokenId) {
        // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
        const QString path = QStringLiteral("/accounts/%1/tokens/verify")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(accountID)));
        try {
            tokenId = (co_await api.get<Verify>(path)).id;
        } catch (...) {
        }
    }
    if (!tokenId)
        throw S3Error(kNoTokenId);

    S3Client client{accountID, *tokenId, deriveSecret(token), r2Endpoint, timeout};
    // The owner may have gone while the requests ran; the client is still good to return.
    if (const auto state = weak.lock())
        state->cache = Entry{token, accountID, client};
    co_return client;
}
