#pragma once

// The release feed that the live channel reads: one small JSON object,
//
//     {"version": "1.2.0", "url": "https://example.org/orvex/releases/1.2.0"}
//
// "version" is the newest release, dot-separated whole numbers (one to four parts of at most nine
// digits each); "url" is that release's web page, an https address with a host and no user name.
// Other members are ignored. The feed names a page for the user to read, never a file to fetch
// or run.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace json {
class Object;
}

struct Release {
    QString version;
    QUrl page;

    // Throws json::DecodeError unless both members are present and valid.
    static Release decode(const json::Object& o);
};

namespace ReleaseFeed {

// The release the feed names; nothing when the bytes are not such an object.
std::optional<Release> parse(const QByteArray& body);

// The numeric parts of a version text; nothing when it is not of the form above.
std::optional<std::vector<quint32>> versionParts(QStringView text);

// Below zero, zero or above zero as a is older than, the same as or newer than b. Missing parts
// count as zero, so 1.2 and 1.2.0 are the same version.
int compareVersions(const std::vector<quint32>& a, const std::vector<quint32>& b);

// True for an https address with a host and no user information.
bool isReleasePage(const QUrl& url);

} // namespace ReleaseFeed
