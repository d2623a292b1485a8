// libsecret pulls in GLib, whose headers use names that Qt's keywords would shadow: it comes first.
#include <libsecret/secret.h>

#include "platform/Keychain.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace {

constexpr char itemLabel[] = "Orvex API token";

// Attributes `service` and `account`, both text. The schema's name is not matched, so items with
// these attributes are found whoever made them (secret-tool, an earlier build).
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema def{};
        def.name = "com.orvex.app.Token";
        def.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        def.attributes[0].name = "service";
        def.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        def.attributes[1].name = "account";
        def.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return def;
    }();
    return &s;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ItemsFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ItemsPtr = std::unique_ptr<GList, ItemsFree>;

struct TableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;

// The bytes as text when they are valid UTF-8 and nothing else: no replacement of bad
// sequences, no overlong forms, no encoded surrogates; a leading byte order mark is kept as a
// character, so the text re-encodes to exactly these bytes.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

// Throws the library's error, when there is one, as a KeychainError.
void throwIfFailed(GError* rawError) {
    ErrorPtr error(rawError);
    if (error)
        throw KeychainError(error->code, QString::fromUtf8(error->message));
}

} // namespace

KeychainError::KeychainError(int status, const QString& systemMessage)
    : Failure(systemMessage.trimmed().isEmpty() ? QStringLiteral("Keychain error %1").arg(status)
                                                : systemMessage)
    , m_status(status) {}

namespace Keychain {

std::optional<QStringList> storedAccounts() {
    GError* rawError = nullptr;
    ItemsPtr items(secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &rawError,
                                               "service", service, nullptr));
    ErrorPtr error(rawError);
    if (error)
        return std::nullopt;

    QStringList accounts;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretRetrievable*>(node->data);
        if (item == nullptr)
            continue;
        TablePtr attributes(secret_retrievable_get_attributes(item));
        if (!attributes)
            continue;
        const auto* account =
            static_cast<const char*>(g_hash_table_lookup(attributes.get(), "account"));
        if (account != nullptr)
            accounts.append(QString::fromUtf8(account));
    }
    std::sort(accounts.begin(), accounts.end());
    // Two items under one account (one made by another tool) still name one account.
    accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
    return accounts;
}

QStringList tokenAccounts() {
    const QString prefix = QString::fromLatin1(accountPrefix);
    QStringList accounts = storedAccounts().value_or(QStringList());
    accounts.removeIf(
        [&prefix](const QString& name) { return !name.startsWith(prefix, Qt::CaseSensitive); });
    return accounts;
}

std::optional<QString> load(const QString& account) {
    const QByteArray accountBytes = account.toUtf8();
    GError* rawError = nullptr;
    // A locked collection answers like a missing item: no value and no error.
    ValuePtr value(secret_password_lookup_binary_sync(schema(), nullptr, &rawError, "service",
                                                      service, "account", accountBytes.constData(),
                                                      nullptr));
    ErrorPtr error(rawError);
    if (error || !value)
        return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    if (data == nullptr)
        return std::nullopt;
    return strictUtf8(QByteArray(data, qsizetype(length)));
}

void save(const QString& token, const QString& account) {
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray data = token.toUtf8();
    // The exact bytes with their length, so nothing is cut at a NUL character.
    ValuePtr value(secret_value_new(data.constData(), data.size(), "text/plain"));

    // Every item already under the account takes the new data, whoever made it. Storing alone
    // would replace only an item made with this schema and leave any other one in place, and a
    // later load could read that one: the old token, after a save that reported success.
    TablePtr attributes(secret_attributes_build(schema(), "service", service, "account",
                                                accountBytes.constData(), nullptr));
    GError* rawError = nullptr;
    ItemsPtr items(secret_service_search_sync(nullptr, schema(), attributes.get(),
                                              SECRET_SEARCH_ALL, nullptr, &rawError));
    throwIfFailed(rawError);
    if (items) {
        for (GList* node = items.get(); node != nullptr; node = node->next) {
            secret_item_set_secret_sync(SECRET_ITEM(node->data), value.get(), nullptr, &rawError);
            throwIfFailed(rawError);
        }
        return;
    }

    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, itemLabel, value.get(), nullptr, &rawError, "service",
        service, "account", accountBytes.constData(), nullptr);
    throwIfFailed(rawError);
    if (!stored)
        throw KeychainError(0, QString());
}

void remove(const QString& account) {
    const QByteArray accountBytes = account.toUtf8();
    GError* rawError = nullptr;
    secret_password_clear_sync(schema(), nullptr, &rawError, "service", service, "account",
                               accountBytes.constData(), nullptr);
    ErrorPtr error(rawError);
}

} // namespace Keychain
