// The table of screens: which screen the root builds for each kind of key.

#include "screens/RootView.h"
#include "screens/account/BucketView.h"
#include "screens/account/OnboardingView.h"
#include "screens/account/R2View.h"
#include "screens/account/SettingsView.h"
#include "screens/account/WorkersView.h"
#include "screens/zone/DNSRecordView.h"
#include "screens/zone/DNSView.h"
#include "screens/zone/DomainsView.h"
#include "screens/zone/OverviewView.h"
#include "screens/zone/PurgeView.h"
#include "screens/zone/TrafficView.h"

ScreenView* RootView::makeScreen(const Resolution& resolution, const ScreenContext& context) {
    const auto zone = [&resolution] { return resolution.zone.value_or(Zone{}); };
    switch (resolution.key.kind) {
    case ScreenKind::onboarding:
        return new OnboardingView(context);
    case ScreenKind::domains:
        return new DomainsView(context);
    case ScreenKind::overview:
        return new OverviewView(context, zone());
    case ScreenKind::dns:
        return new DNSView(context, zone());
    case ScreenKind::traffic:
        return new TrafficView(context, zone());
    case ScreenKind::purge:
        return new PurgeView(context, zone());
    case ScreenKind::recordEditor:
        return new DNSRecordView(context, zone(), resolution.record);
    case ScreenKind::r2:
        return new R2View(context);
    case ScreenKind::bucket:
        return new BucketView(context, resolution.key.subject);
    case ScreenKind::workers:
        return new WorkersView(context);
    case ScreenKind::settings:
        return new SettingsView(context);
    }
    return new DomainsView(context);
}
