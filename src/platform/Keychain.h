#pragma once

#include "platform/Failure.h"

#include <QString>
#include <QStringList>

#include <optional>

// What kept the secret store from doing what was asked.
enum class KeychainProblem {
    locked,       // the collection is locked, and stayed so (its unlock prompt was dismissed)
    noService,    // no Secret Service answers on the session bus, or there is no bus
    noCollection, // there is no default ("login") collection to keep items in
    other,
};

// Why the secret store failed. Its text says what is wrong and what to do; the library's own
// text, when it gave one, follows in brackets as a detail.
class KeychainError : public Failure {
public:
    KeychainError(KeychainProblem problem, const QString& detail);

    KeychainProblem problem() const { return m_problem; }
    const QString& detail() const { return m_detail; }

    // What is wrong and what to do, without the detail.
    static QString explain(KeychainProblem problem);

private:
    KeychainProblem m_problem;
    QString m_detail;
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

// What a failure the library reports says is wrong: the error's domain (its quark's name), code
// and message.
KeychainProblem classify(const QString& domain, int code, const QString& message);

// The account names of all items of the service that begin with "cloudflare-api-token.", prefix
// included, sorted ascending (so the legacy item is never listed). Reads attributes only, so a
// locked collection is listed too. Any failure gives an empty list.
QStringList tokenAccounts();

// The account names of every item of the service, the legacy one included, sorted ascending.
// Reads attributes only, so a locked collection is listed too. Nothing when the store cannot be
// searched (no secret service): unlike an empty list, that says nothing about what is stored.
std::optional<QStringList> storedAccounts();

// As storedAccounts(), but a store that cannot be searched throws KeychainError.
QStringList listAccounts();

// The token stored for the account; nothing when there is no item, the collection is locked, the
// store cannot be reached or the stored data is not valid UTF-8.
std::optional<QString> load(const QString& account);

// As load(), but tells an item that is there and cannot be read from one that is not: nothing
// when the account has no item (or its data is not valid UTF-8); KeychainError when the item is
// locked or the store cannot be reached.
std::optional<QString> read(const QString& account);

// Stores the token (its UTF-8 bytes, nothing else) for the account: every item the account has
// takes the new data; when it has none, one item is added. Throws KeychainError when the store
// refuses (a locked collection, no secret service, no collection to add to).
void save(const QString& token, const QString& account);

// The store's delete: removes the account's items. It reports nothing: a locked collection keeps
// its items without an error, so whoever must know uses erase(), or lists the accounts
// afterwards (storedAccounts). Removing an account that has no item does nothing.
void remove(const QString& account);

// As remove(), but looks the account up afterwards: throws KeychainError when the store fails or
// an item is still there (a locked collection).
void erase(const QString& account);

} // namespace Keychain
