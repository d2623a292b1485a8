/*
 * Builds screens by table lookup: a row's position in the array is the numeric value of its
 * ScreenKind, so finding a row is a plain subscript. The assertions below the array tie rows and
 * enum together at compile time, and the lookup relies on them instead of checking its index.
 * RootView::makeScreen() takes the kind from the resolved key and calls that row's function, which
 * picks what the screen's constructor needs out of the resolution. Pictures hold functions rather
 * than routes, so a route is made only when one is asked for.
 */
#include "screens/ScreenTable.h"

#include "screens/RootView.h"
#include "screens/StartView.h"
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

#include <array>
#include <string_view>

namespace {

using Token = ScreenShot::Token;

// The sample account's first zone and its second DNS record.
QString sampleZone() {
    return QStringLiteral("1");
}
QString sampleRecord() {
    return QStringLiteral("2");
}

// A resolution without a zone gives a default Zone, so a zone screen can be built either way and
// has to cope with empty values.
Zone zoneOf(const Resolution& resolution) {
    return resolution.zone.value_or(Zone{});
}

// A screen that needs nothing but the context.
template <class View> ScreenView* plain(const Resolution&, const ScreenContext& context) {
    return new View(context);
}

// A zone screen, for the resolved zone.
template <class View>
ScreenView* zoned(const Resolution& resolution, const ScreenContext& context) {
    return new View(context, zoneOf(resolution));
}

ScreenView* recordEditor(const Resolution& resolution, const ScreenContext& context) {
    return new DNSRecordView(context, zoneOf(resolution), resolution.record);
}

ScreenView* bucket(const Resolution& resolution, const ScreenContext& context) {
    return new BucketView(context, resolution.key.subject);
}

// The lambdas capture nothing, so they convert to the plain function pointers a constexpr table
// can hold; the QStrings inside a Route are made when the lambda is called. This route equals the
// one of the domains picture, and Token::none is what sets the two apart.
constexpr ScreenShot kOnboardingShots[] = {
    {"onboarding", [] { return Route(route::Domains{}); }, Token::none},
};
constexpr ScreenShot kDomainsShots[] = {
    {"domains", [] { return Route(route::Domains{}); }},
};
constexpr ScreenShot kOverviewShots[] = {
    {"overview", [] { return Route(route::Overview{sampleZone()}); }},
};
constexpr ScreenShot kDNSShots[] = {
    {"dns", [] { return Route(route::DNS{sampleZone()}); }},
    {"dns-readonly", [] { return Route(route::DNS{sampleZone()}); }, Token::readsDNS},
};
constexpr ScreenShot kTrafficShots[] = {
    {"traffic", [] { return Route(route::Traffic{sampleZone()}); }},
};
constexpr ScreenShot kPurgeShots[] = {
    {"purge", [] { return Route(route::Purge{sampleZone()}); }},
};
constexpr ScreenShot kRecordEditorShots[] = {
    {"dns-edit",
     [] {
         return Route(route::DNSRecord{sampleZone(), sampleRecord()});
     }},
    {"dns-add",
     [] {
         // No record id asks the editor for a new record, where the picture above names an
         // existing one.
         return Route(route::DNSRecord{sampleZone(), std::nullopt});
     }},
};
constexpr ScreenShot kR2Shots[] = {
    {"r2", [] { return Route(route::R2{}); }},
};
constexpr ScreenShot kWorkersShots[] = {
    {"workers", [] { return Route(route::Workers{}); }},
};
constexpr ScreenShot kSettingsShots[] = {
    {"settings", [] { return Route(route::Settings{}); }},
};

// The array's size is deduced from the rows, and the assertions below count on that. A new row
// goes at the position of its kind in the enum; a row with {} has no pictures.
constexpr std::array kScreens{
    ScreenRow{ScreenKind::start, "start", plain<StartView>, {}},
    ScreenRow{ScreenKind::onboarding, "onboarding", plain<OnboardingView>, kOnboardingShots},
    ScreenRow{ScreenKind::domains, "domains", plain<DomainsView>, kDomainsShots},
    ScreenRow{ScreenKind::overview, "overview", zoned<OverviewView>, kOverviewShots},
    ScreenRow{ScreenKind::dns, "dns", zoned<DNSView>, kDNSShots},
    ScreenRow{ScreenKind::traffic, "traffic", zoned<TrafficView>, kTrafficShots},
    ScreenRow{ScreenKind::purge, "purge", zoned<PurgeView>, kPurgeShots},
    ScreenRow{ScreenKind::recordEditor, "recordEditor", recordEditor, kRecordEditorShots},
    ScreenRow{ScreenKind::r2, "r2", plain<R2View>, kR2Shots},
    ScreenRow{ScreenKind::bucket, "bucket", bucket, {}},
    ScreenRow{ScreenKind::workers, "workers", plain<WorkersView>, kWorkersShots},
    ScreenRow{ScreenKind::settings, "settings", plain<SettingsView>, kSettingsShots},
};

// Whether a value is one of the enum's kinds: GCC and Clang write a value that is none as a cast,
// "(ScreenKind)11", in the function's signature.
template <ScreenKind kind> constexpr bool isKind() {
    return std::string_view(__PRETTY_FUNCTION__).find("(ScreenKind)") == std::string_view::npos;
}

// Row i is the row of kind i, and no kind comes after the last row.
constexpr bool rowsInKindOrder() {
    // Compares position with enum value: the dns row stands at index 4, so ScreenKind::dns must be
    // 4. Two swapped rows or a kind inserted in mid-enum make it false.
    for (std::size_t i = 0; i < kScreens.size(); ++i)
        if (static_cast<std::size_t>(kScreens[i].kind) != i)
            return false;
    return true;
}
static_assert(rowsInKindOrder(), "the rows follow the order of ScreenKind");
// With 12 rows this probes the value 12. While no kind has it, the compiler spells it as a cast
// and the assertion holds; a thirteenth kind has a name, isKind() turns true and the build stops
// until its row is added.
static_assert(!isKind<static_cast<ScreenKind>(kScreens.size())>(), "every ScreenKind needs a row");
// Proves the probe on the last real kind, 11. If a compiler wrote named kinds as casts too,
// isKind() would be false for them all and the assertion above would pass without checking
// anything.
static_assert(isKind<static_cast<ScreenKind>(kScreens.size() - 1)>());

} // namespace

std::span<const ScreenRow> screenTable() {
    return kScreens;
}

const ScreenRow& screenRow(ScreenKind kind) {
    // Not bounds-checked: `kind` must be a declared enumerator, not a number cast to the type.
    return kScreens[static_cast<std::size_t>(kind)];
}

ScreenView* RootView::makeScreen(const Resolution& resolution, const ScreenContext& context) {
    return screenRow(resolution.key.kind).make(resolution, context);
}
