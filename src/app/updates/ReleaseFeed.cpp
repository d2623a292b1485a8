/*
 * Turns the feed's bytes into a Release that later code can rely on. parse wants a JSON object and
 * hands it on for decoding, where a version that versionParts cannot split or a page that
 * isReleasePage rejects is refused. compareVersions orders the number lists that versionParts
 * gives.
 */
#include "app/updates/ReleaseFeed.h"

#include "access/Json.h"

#include <algorithm>

Release Release::decode(const json::Object& o) {
    Release release;
    release.version = o.req<QString>(QStringLiteral("version"));
    if (!ReleaseFeed::versionParts(release.version))
        throw json::DecodeError(QStringLiteral(".version: not a version"));
    release.page = QUrl(o.req<QString>(QStringLiteral("url")), QUrl::StrictMode);
    if (!ReleaseFeed::isReleasePage(release.page))
        throw json::DecodeError(QStringLiteral(".url: not an https page"));
    return release;
}

namespace ReleaseFeed {

std::optional<Release> parse(const QByteArray& body) {
    if (!json::parseObject(body))
        return std::nullopt;
    return json::decodeBytes<Release>(body);
}

std::optional<std::vector<quint32>> versionParts(QStringView text) {
    constexpr std::size_t maxParts = 4;
    constexpr qsizetype maxDigits = 9;
    std::vector<quint32> parts;
    for (const QStringView piece : text.split(QLatin1Char('.'))) {
        // split keeps empty pieces, so an empty text, "1." and "1..2" are refused here. Nine
        // digits give at most 999999999, which fits 32 bits, so the sum below cannot overflow.
        if (piece.isEmpty() || piece.size() > maxDigits || parts.size() == maxParts)
            return std::nullopt;
        quint32 value = 0;
        for (const QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + static_cast<quint32>(c.unicode() - u'0');
        }
        parts.push_back(value);
    }
    return parts;
}

int compareVersions(const std::vector<quint32>& a, const std::vector<quint32>& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Numbers are compared, not text: 1.10 against 1.9 differs at the second part, 10 against
        // 9, and gives 1.
        const quint32 x = i < a.size() ? a[i] : 0;
        const quint32 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isReleasePage(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

} // namespace ReleaseFeed
