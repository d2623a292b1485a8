#pragma once

// What the overview's tests share: statistics made of two periods' sums, and the overview of a
// zone shown.

#include "ScreenHarness.h"

#include "screens/zone/OverviewView.h"

namespace overviewtest {

// Grouped figures follow the locale: an English one writes commas.
inline void useEnglishLocale() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

inline const QString kDash = QStringLiteral("\u2014");

inline std::optional<ZoneStats> statsOf(Totals current, Totals previous) {
    ZoneStats s;
    s.current = current;
    s.previous = previous;
    return s;
}

inline Totals totals(double requests, double cached = 0, double bytes = 0, double threats = 0) {
    Totals t;
    t.requests = requests;
    t.cached = cached;
    t.bytes = bytes;
    t.threats = threats;
    return t;
}

inline OverviewView* showOverview(screentest::Harness& h,
                                  const QString& zone = QStringLiteral("1")) {
    h.store().setRoute(route::Overview{zone});
    h.show();
    return h.screen<OverviewView>();
}

} // namespace overviewtest
