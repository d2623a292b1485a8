#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The build settings of the update front end: the version of this build, its update channel and
// the address of the release feed, fixed when the program is compiled (the CMake project version
// and the cache variables ORVEX_UPDATE_CHANNEL and ORVEX_UPDATE_FEED).
namespace UpdateConfiguration {

// This build's version; "1.0" when the build gave none.
QString version();
// True only when this build's channel is exactly "live".
bool isEnabled();
// The release feed's address; empty when the build gave none.
QUrl feed();

// The rules behind the two above, for any value: a missing or empty version reads as "1.0"; only
// the exact, case-sensitive text "live" turns updates on.
QString versionFrom(const std::optional<QString>& setting);
bool enabledFor(const std::optional<QString>& channel);

} // namespace UpdateConfiguration
