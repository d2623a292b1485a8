#pragma once

// REST paths built from ids that came from a server: each id goes in as one percent-encoded path
// segment, so a "/", "?" or "#" in it cannot reach another resource.

#include <QString>
#include <QUrl>

inline QString pathSegment(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// "/zones/<id>" followed by the rest of the path.
inline QString zonePath(const QString& zoneID, QLatin1String rest = {}) {
    return QLatin1String("/zones/") + pathSegment(zoneID) + rest;
}
