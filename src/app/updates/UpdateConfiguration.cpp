/*
 * Each macro the build may define becomes a constant. For version and channel, an undefined macro
 * is a null pointer, which turns into an empty optional before the rule functions judge it. Those
 * functions take the value as an argument, so their rules can be run without rebuilding.
 */
#include "app/updates/UpdateConfiguration.h"

namespace UpdateConfiguration {

namespace {

// Keeps "not defined" (no value) apart from "defined but empty", which fromUtf8 alone would blur.
std::optional<QString> setting(const char* value) {
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

#ifdef ORVEX_VERSION
constexpr const char* buildVersion = ORVEX_VERSION;
#else
constexpr const char* buildVersion = nullptr;
#endif

#ifdef ORVEX_UPDATE_CHANNEL
constexpr const char* buildChannel = ORVEX_UPDATE_CHANNEL;
#else
constexpr const char* buildChannel = nullptr;
#endif

#ifdef ORVEX_UPDATE_FEED
constexpr const char* buildFeed = ORVEX_UPDATE_FEED;
#else
constexpr const char* buildFeed = "";
#endif

} // namespace

QString versionFrom(const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return QStringLiteral("1.0");
    return *value;
}

bool enabledFor(const std::optional<QString>& channel) {
    return channel && *channel == QLatin1String("live");
}

QString version() {
    return versionFrom(setting(buildVersion));
}

bool isEnabled() {
    return enabledFor(setting(buildChannel));
}

QUrl feed() {
    // Strict mode leaves a malformed address invalid; the default mode would try to repair it.
    return QUrl(QString::fromUtf8(buildFeed), QUrl::StrictMode);
}

} // namespace UpdateConfiguration
