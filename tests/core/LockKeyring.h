#pragma once

// Locks the secret store's default collection, as a user or the desktop does: items stay listed
// but cannot be read, written or deleted. The desktop unlocks it only through a prompt; the test
// keyring (scripts/with-keyring.sh) also takes its password over gnome-keyring's own interface.
// A test that locks runs on a keyring of its own. Include this before any Qt header (GLib's
// headers use names that Qt's keywords would shadow).

// For the service's session and the encoding of a secret (unlockKeyring).
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace fixture {

// Runs `act(service, collection, &error)` on the default collection; false when there is none.
template <class Act> bool onDefaultCollection(Act act) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    bool done = false;
    if (collection) {
        done = act(service, collection, &error);
        g_object_unref(collection);
    }
    g_clear_error(&error);
    g_object_unref(service);
    return done;
}

// Locks the default collection; true when it is locked.
inline bool lockKeyring() {
    return onDefaultCollection(
        [](SecretService* service, SecretCollection* collection, GError** error) {
            GList objects{collection, nullptr, nullptr};
            GList* locked = nullptr;
            const gint count = secret_service_lock_sync(service, &objects, nullptr, &locked, error);
            g_list_free_full(locked, g_object_unref);
            return count == 1;
        });
}

// Unlocks the login collection with the test keyring's password, without a prompt; true when it
// is unlocked.
inline bool unlockKeyring(const char* password = "orvex-test") {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    SecretValue* value = secret_value_new(password, -1, "text/plain");
    GVariant* secret = secret_service_encode_dbus_secret(service, value);
    secret_value_unref(value);
    GVariant* reply = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), "org.freedesktop.secrets",
        "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", "/org/freedesktop/secrets/collection/login", secret), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    const bool unlocked = reply != nullptr;
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
    g_object_unref(service);
    return unlocked;
}

// Deletes the default collection with all its items, as if no login keyring had ever been made;
// true when it is gone. There is no way back: the test's keyring stays without one.
inline bool deleteKeyring() {
    return onDefaultCollection([](SecretService*, SecretCollection* collection, GError** error) {
        return secret_collection_delete_sync(collection, nullptr, error) != FALSE;
    });
}

} // namespace fixture
