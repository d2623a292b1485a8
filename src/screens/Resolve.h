#pragma once

// How the root turns the store's state into the screen to show. Until the store knows whether a
// token is applied (start-up still reads the keyring) that is the start screen, and while none
// is, the onboarding screen, whatever the route; otherwise the screen the route names, with its
// zone and record looked up by id. A route whose zone or record is not in the store shows the
// domain list or the zone's DNS list instead and asks for the route to be reset to it.
//
// The screen key says which screen instance that is: the same key keeps the screen (and what
// the user typed into it); another key builds a new one.

#include "access/RestModels.h"
#include "access/Values.h"

#include <QString>

#include <optional>

class AppStore;

// Each kind has its row in the table of screens (ScreenTable.h).
enum class ScreenKind {
    start,
    onboarding,
    domains,
    overview,
    dns,
    traffic,
    purge,
    recordEditor,
    r2,
    bucket,
    workers,
    settings,
};

struct ScreenKey {
    ScreenKind kind = ScreenKind::onboarding;
    QString subject;               // the zone's id, or the bucket's name; empty otherwise
    std::optional<QString> record; // the record editor's identity: the record id, none for "new"

    bool operator==(const ScreenKey&) const = default;
};

struct Resolution {
    ScreenKey key;
    std::optional<Zone> zone;        // the zone screens' zone, as the store holds it now
    std::optional<DNSRecord> record; // the record editor's record; none for a new record
    // The route to set once the screen is shown, when the current route does not resolve.
    std::optional<Route> reset;
};

// Reads the store; changes nothing.
Resolution resolve(const AppStore& store);

// For messages and test names: "overview(z1)", "recordEditor(z1, new)".
QString describe(const ScreenKey& key);
