#pragma once

// Pages of the Cloudflare dashboard, opened in the user's default browser.

#include <QString>
#include <QUrl>

namespace Kit {

// The dashboard's start page.
QUrl dashboardRoot();

// The dashboard's page at `path` (account ids, zone and bucket names and fixed words joined by
// "/"): the root and the path with exactly one "/" between them. The path is only ever a path:
// whatever it holds, the address keeps the dashboard's scheme and host.
QUrl dashboardUrl(const QString& path);

// Opens the page in the default browser.
void openDashboard(const QString& path);

} // namespace Kit
