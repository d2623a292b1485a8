#pragma once

// Pages of the Cloudflare dashboard, opened in the user's default browser.

#include <QString>
#include <QUrl>

#include <functional>

namespace Kit {

// The dashboard's start page.
QUrl dashboardRoot();

// The dashboard's page at `path` (account ids, zone and bucket names and fixed words joined by
// "/"): the root and the path with exactly one "/" between them. The path is only ever a path:
// whatever it holds, the address keeps the dashboard's scheme and host.
QUrl dashboardUrl(const QString& path);

// Opens an address in the browser; the screens pass their own, tests a recording one.
using UrlOpener = std::function<void(const QUrl&)>;

// Opens the page through `opener`, or in the default browser when there is none.
void openDashboard(const QString& path, const UrlOpener& opener = {});

// How a button that opens a dashboard page (`DashboardLink`) looks: regular or small. Written
// with a designated initialiser: `{.small = true}`.
struct LinkOptions {
    bool small = false;
};

} // namespace Kit
