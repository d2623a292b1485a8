#pragma once

// What the domain list's tests share: a token with no data yet showing the list, two zones, and
// the titles of the rows shown.

#include "ScreenHarness.h"

#include "kit/PaintedList.h"
#include "screens/zone/DomainsView.h"

namespace domainstest {

inline QStringList titles(const Kit::PaintedList& list) {
    QStringList names;
    for (int i = 0; i < list.rowCount(); ++i)
        names << list.row(i).title;
    return names;
}

inline std::vector<Zone> twoZones() {
    return {screentest::sampleZone(QStringLiteral("1"), QStringLiteral("alpha.com"),
                                   QStringLiteral("Pro Website"), QStringLiteral("active"), false),
            screentest::sampleZone(QStringLiteral("2"), QStringLiteral("beta.io"),
                                   QStringLiteral("Free Website"), QStringLiteral("active"),
                                   false)};
}

// A harness showing the domain list of a token with no data yet.
struct Domains {
    Domains() {
        h.store().setHasToken(true);
        h.show();
    }
    DomainsView* view() const { return h.screen<DomainsView>(); }

    screentest::Harness h;
};

} // namespace domainstest
