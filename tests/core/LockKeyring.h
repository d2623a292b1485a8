#pragma once

// Locks the secret store's default collection, as a user or the desktop does: items stay listed
// but cannot be read, written or deleted. There is no way back without a prompt, so a test that
// locks runs on a keyring of its own. Include this before any Qt header (GLib's headers use
// names that Qt's keywords would shadow).

#include <libsecret/secret.h>

namespace fixture {

// Locks the default collection; true when it is locked.
inline bool lockKeyring() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    gint count = 0;
    if (collection) {
        GList objects{collection, nullptr, nullptr};
        GList* locked = nullptr;
        count = secret_service_lock_sync(service, &objects, nullptr, &locked, &error);
        g_list_free_full(locked, g_object_unref);
        g_object_unref(collection);
    }
    g_clear_error(&error);
    g_object_unref(service);
    return count == 1;
}

} // namespace fixture
