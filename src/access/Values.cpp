/*
 * Looks up typed values from raw ones: a range by its number, zone settings by their ids.
 */
#include "access/Values.h"

std::optional<StatRange> statRangeFromRaw(qint64 raw) {
    for (StatRange range : allStatRanges)
        if (rawValue(range) == raw)
            return range;
    return std::nullopt;
}

ZoneSettings ZoneSettings::fromSettings(const std::vector<ZoneSetting>& settings) {
    // The first setting with the id wins; a missing id and a setting without a value both give an
    // empty string.
    const auto pick = [&settings](QStringView id) {
        for (const ZoneSetting& setting : settings)
            if (setting.id == id)
                return setting.value.value_or(QString());
        return QString();
    };
    return {pick(u"ssl"), pick(u"tls_1_3"), pick(u"http3"), pick(u"always_use_https"),
            pick(u"development_mode")};
}
