#include "kit/Dashboard.h"

#include <QDesktopServices>

namespace Kit {

QUrl dashboardRoot() {
    return QUrl(QStringLiteral("https://dash.cloudflare.com/"));
}

QUrl dashboardUrl(const QString& path) {
    QString rest = path;
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    QUrl url = dashboardRoot();
    // Decoded mode: "?", "#" and "%" in the path are encoded as path characters.
    url.setPath(url.path() + rest, QUrl::DecodedMode);
    return url;
}

void openDashboard(const QString& path, const UrlOpener& opener) {
    if (opener)
        opener(dashboardUrl(path));
    else
        QDesktopServices::openUrl(dashboardUrl(path));
}

} // namespace Kit
