// libsecret pulls in GLib, whose headers use names that Qt's keywords would shadow: it comes first.
// Only its declarations are used here: the library itself is loaded when the secret store is
// first needed (see Secret below).
#include <libsecret/secret.h>

#include "platform/Keychain.h"

#include <QByteArray>
#include <QStringDecoder>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

constexpr char libraryName[] = "libsecret-1.so.0";

// The library's functions, looked up in the library when the secret store is first used rather
// than bound when the program starts: the library brings GIO, GObject and several more with it,
// and the first window need not wait for them. The GLib and GObject functions come through the
// library's own dependencies.
struct Secret {
    decltype(&::secret_password_search_sync) passwordSearch = nullptr;
    decltype(&::secret_retrievable_get_attributes) retrievableAttributes = nullptr;
    decltype(&::secret_password_lookup_binary_sync) passwordLookup = nullptr;
    decltype(&::secret_password_store_binary_sync) passwordStore = nullptr;
    decltype(&::secret_password_clear_sync) passwordClear = nullptr;
    decltype(&::secret_attributes_build) attributesBuild = nullptr;
    decltype(&::secret_service_search_sync) serviceSearch = nullptr;
    decltype(&::secret_item_set_secret_sync) itemSetSecret = nullptr;
    decltype(&::secret_item_get_locked) itemLocked = nullptr;
    decltype(&::secret_value_new) valueNew = nullptr;
    decltype(&::secret_value_get) valueGet = nullptr;
    decltype(&::secret_value_unref) valueUnref = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;
    decltype(&::g_quark_to_string) quarkName = nullptr;
    decltype(&::g_list_free_full) listFreeFull = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
    decltype(&::g_hash_table_lookup) hashTableLookup = nullptr;
    decltype(&::g_hash_table_unref) hashTableUnref = nullptr;
};

// Loads the library once, for the rest of the run (it is never unloaded); nothing when it, or
// one of its functions, is not there. Safe to call from any thread.
const Secret* secret() {
    static const std::optional<Secret> loaded = []() -> std::optional<Secret> {
        void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return std::nullopt;
        Secret s;
        bool complete = true;
        const auto bind = [handle, &complete](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            complete = complete && function != nullptr;
        };
        bind(s.passwordSearch, "secret_password_search_sync");
        bind(s.retrievableAttributes, "secret_retrievable_get_attributes");
        bind(s.passwordLookup, "secret_password_lookup_binary_sync");
        bind(s.passwordStore, "secret_password_store_binary_sync");
        bind(s.passwordClear, "secret_password_clear_sync");
        bind(s.attributesBuild, "secret_attributes_build");
        bind(s.serviceSearch, "secret_service_search_sync");
        bind(s.itemSetSecret, "secret_item_set_secret_sync");
        bind(s.itemLocked, "secret_item_get_locked");
        bind(s.valueNew, "secret_value_new");
        bind(s.valueGet, "secret_value_get");
        bind(s.valueUnref, "secret_value_unref");
        bind(s.errorFree, "g_error_free");
        bind(s.quarkName, "g_quark_to_string");
        bind(s.listFreeFull, "g_list_free_full");
        bind(s.objectUnref, "g_object_unref");
        bind(s.hashTableLookup, "g_hash_table_lookup");
        bind(s.hashTableUnref, "g_hash_table_unref");
        if (!complete)
            return std::nullopt;
        return s;
    }();
    return loaded ? &*loaded : nullptr;
}

KeychainError unavailable() {
    return KeychainError(KeychainProblem::other,
                         QStringLiteral("%1 could not be loaded").arg(QLatin1String(libraryName)));
}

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
    void operator()(GError* e) const { secret()->errorFree(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* v) const { secret()->valueUnref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ItemsFree {
    void operator()(GList* l) const { secret()->listFreeFull(l, secret()->objectUnref); }
};
using ItemsPtr = std::unique_ptr<GList, ItemsFree>;

struct TableUnref {
    void operator()(GHashTable* t) const { secret()->hashTableUnref(t); }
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
    if (!error)
        return;
    const QString message = QString::fromUtf8(error->message);
    throw KeychainError(Keychain::classify(QString::fromUtf8(secret()->quarkName(error->domain)),
                                           error->code, message),
                        message);
}

// Every item of the account, locked ones included (attributes only: nothing is unlocked).
ItemsPtr itemsOf(const QByteArray& account) {
    const Secret* lib = secret();
    const char* ourService = Keychain::service;
    TablePtr attributes(lib->attributesBuild(schema(), "service", ourService, "account",
                                             account.constData(), nullptr));
    GError* rawError = nullptr;
    ItemsPtr items(lib->serviceSearch(nullptr, schema(), attributes.get(), SECRET_SEARCH_ALL,
                                      nullptr, &rawError));
    throwIfFailed(rawError);
    return items;
}

bool anyLocked(const GList* items) {
    for (const GList* node = items; node != nullptr; node = node->next)
        if (secret()->itemLocked(static_cast<SecretItem*>(node->data)))
            return true;
    return false;
}

} // namespace

KeychainError::KeychainError(KeychainProblem problem, const QString& detail)
    : Failure(detail.trimmed().isEmpty()
                  ? explain(problem)
                  : explain(problem) + QStringLiteral(" (") + detail.trimmed() + QLatin1Char(')'))
    , m_problem(problem)
    , m_detail(detail.trimmed()) {}

QString KeychainError::explain(KeychainProblem problem) {
    switch (problem) {
    case KeychainProblem::locked:
        return QStringLiteral("The keyring is locked. Unlock it, then try again.");
    case KeychainProblem::noService:
        return QStringLiteral("No keyring service is running: gnome-keyring or KWallet's Secret "
                              "Service provide one. Start one, then try again.");
    case KeychainProblem::noCollection:
        return QStringLiteral("There is no login keyring to keep the token in. Create one with "
                              "the desktop's password manager, then try again.");
    case KeychainProblem::other:
        break;
    }
    return QStringLiteral("The keyring could not be used.");
}

namespace Keychain {

KeychainProblem classify(const QString& domain, int code, const QString& message) {
    if (domain == QLatin1String("secret-error")) {
        if (code == SECRET_ERROR_IS_LOCKED)
            return KeychainProblem::locked;
        if (code == SECRET_ERROR_NO_SUCH_OBJECT)
            return KeychainProblem::noCollection;
        return KeychainProblem::other;
    }
    // The bus itself could not be reached or started.
    if (domain == QLatin1String("g-io-error-quark"))
        return code == G_IO_ERROR_CANCELLED || code == G_IO_ERROR_TIMED_OUT
                   ? KeychainProblem::other
                   : KeychainProblem::noService;
    if (domain == QLatin1String("g-spawn-error-quark") ||
        domain == QLatin1String("g-spawn-exit-error-quark"))
        return KeychainProblem::noService;
    if (domain == QLatin1String("g-dbus-error-quark")) {
        switch (code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
            return KeychainProblem::noService;
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
            // The default alias names a collection that does not exist.
            return message.contains(QLatin1String("/org/freedesktop/secrets/collection/"))
                       ? KeychainProblem::noCollection
                       : KeychainProblem::other;
        default:
            break;
        }
        if (code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED && code <= G_DBUS_ERROR_SPAWN_NO_MEMORY)
            return KeychainProblem::noService; // the service could not be started
    }
    return KeychainProblem::other;
}

std::optional<QStringList> storedAccounts() {
    try {
        return listAccounts();
    } catch (const KeychainError&) {
        return std::nullopt;
    }
}

QStringList listAccounts() {
    const Secret* lib = secret();
    if (!lib)
        throw unavailable();
    GError* rawError = nullptr;
    ItemsPtr items(lib->passwordSearch(schema(), SECRET_SEARCH_ALL, nullptr, &rawError, "service",
                                       service, nullptr));
    throwIfFailed(rawError);

    QStringList accounts;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretRetrievable*>(node->data);
        if (item == nullptr)
            continue;
        TablePtr attributes(lib->retrievableAttributes(item));
        if (!attributes)
            continue;
        const auto* account =
            static_cast<const char*>(lib->hashTableLookup(attributes.get(), "account"));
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
    try {
        return read(account);
    } catch (const KeychainError&) {
        return std::nullopt;
    }
}

std::optional<QString> read(const QString& account) {
    const Secret* lib = secret();
    if (!lib)
        throw unavailable();
    const QByteArray accountBytes = account.toUtf8();
    GError* rawError = nullptr;
    ValuePtr value(lib->passwordLookup(schema(), nullptr, &rawError, "service", service, "account",
                                       accountBytes.constData(), nullptr));
    throwIfFailed(rawError);
    if (!value) {
        // A locked collection answers like a missing item, no value and no error: the item's
        // attributes tell them apart.
        if (anyLocked(itemsOf(accountBytes).get()))
            throw KeychainError(KeychainProblem::locked, QString());
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* data = lib->valueGet(value.get(), &length);
    if (data == nullptr)
        return std::nullopt;
    return strictUtf8(QByteArray(data, qsizetype(length)));
}

void save(const QString& token, const QString& account) {
    const Secret* lib = secret();
    if (!lib)
        throw unavailable();
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray data = token.toUtf8();
    // The exact bytes with their length, so nothing is cut at a NUL character.
    ValuePtr value(lib->valueNew(data.constData(), data.size(), "text/plain"));

    // Every item already under the account takes the new data, whoever made it. Storing alone
    // would replace only an item made with this schema and leave any other one in place, and a
    // later load could read that one: the old token, after a save that reported success.
    const ItemsPtr items = itemsOf(accountBytes);
    GError* rawError = nullptr;
    if (items) {
        for (GList* node = items.get(); node != nullptr; node = node->next) {
            lib->itemSetSecret(static_cast<SecretItem*>(node->data), value.get(), nullptr,
                               &rawError);
            throwIfFailed(rawError);
        }
        return;
    }

    const gboolean stored = lib->passwordStore(schema(), SECRET_COLLECTION_DEFAULT, itemLabel,
                                               value.get(), nullptr, &rawError, "service", service,
                                               "account", accountBytes.constData(), nullptr);
    throwIfFailed(rawError);
    if (!stored)
        throw KeychainError(KeychainProblem::other, QString());
}

void remove(const QString& account) {
    try {
        erase(account);
    } catch (const KeychainError&) {
    }
}

void erase(const QString& account) {
    const Secret* lib = secret();
    if (!lib)
        throw unavailable();
    const QByteArray accountBytes = account.toUtf8();
    GError* rawError = nullptr;
    lib->passwordClear(schema(), nullptr, &rawError, "service", service, "account",
                       accountBytes.constData(), nullptr);
    throwIfFailed(rawError);
    // A locked collection keeps its items and says nothing.
    const ItemsPtr left = itemsOf(accountBytes);
    if (left && anyLocked(left.get()))
        throw KeychainError(KeychainProblem::locked, QString());
    if (left)
        throw KeychainError(KeychainProblem::other, QStringLiteral("the item is still stored"));
}

} // namespace Keychain
