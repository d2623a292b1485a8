#pragma once

#include "platform/Failure.h"

#include <QString>
#include <QStringList>

#include <optional>

// Why a token could not be stored: the Secret Service library's error code and its message.
// Its text is that message, or "Keychain error " followed by the code when there is none.
class KeychainError : public Failure {
public:
    KeychainError(int status, const QString& systemMessage);

    int status() const { return m_status; }

private:
    int m_status;
};

// The API tokens, one item each in the desktop's secret store (the Secret Service, through
// libsecret), with the attributes service = "com.orvex.app" and account = the name below. The
// calls are synchronous, hold no state and cache nothing; the library is loaded by the first of
// them, and when it cannot be loaded the calls behave as with no secret service. A token is
// never written anywhere else and never logged.
//
// Account names: "cloudflare-api-token." followed by a token profile's id; one item of the
// earlier single-token layout has the account "cloudflare-api-token".
namespace Keychain {

inline constexpr char service[] = "com.orvex.app";
inline constexpr char accountPrefix[] = "cloudflare-api-token.";
inline constexpr char legacyAccount[] = "cloudflare-api-token";

// The account names of all items of the service that begin with "cloudflare-api-token.", prefix
// included, sorted ascending (so the legacy item is never listed). Reads attributes only, so a
// locked collection is listed too. Any failure gives an empty list.
QStringList tokenAccounts();

// The account names of every item of the service, the legacy one included, sorted ascending.
// Reads attributes only, so a locked collection is listed too. Nothing when the store cannot be
// searched (no secret service): unlike an empty list, that says nothing about what is stored.
std::optional<QStringList> storedAccounts();

// The token stored for the account; nothing when there is no item, the collection is locked, the
// store cannot be reached or the stored data is not valid UTF-8.
std::optional<QString> load(const QString& account);

// Stores the token (its UTF-8 bytes, nothing else) for the account: every item the account has
// takes the new data; when it has none, one item is added. Throws KeychainError when the store
// refuses (a locked collection, no secret service).
void save(const QString& token, const QString& account);

// The store's delete: removes the account's item. It reports nothing: a locked collection keeps
// its items without an error, so whoever must know lists the accounts afterwards
// (storedAccounts). Removing an account that has no item does nothing.
void remove(const QString& account);

} // namespace Keychain
