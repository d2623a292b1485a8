#pragma once

// The sample account every screen of the screenshot mode is drawn with, and that the screens'
// tests start from: a token marked valid, one account, two token profiles, four zones (1 active
// with statistics, settings and three DNS records; 2 active; 3 with a pending certificate; 4
// paused), sparklines, request counts, R2 and Workers data. Zones and DNS records are built as
// JSON values and read with the API's own decoders, as a reply would be.

#include "access/RestModels.h"

#include <QDateTime>
#include <QString>

class AppStore;

namespace Sample {

// A zone of the sample account as the API sends it: id, name, status, paused, plan and the two
// sample name servers, no account.
Zone z(const QString& id, const QString& name, const QString& plan, const QString& status,
       bool paused);

// Puts the sample account into the store through its setters. Every date is reckoned back from
// `now`: the last refresh 12 seconds before it, the chart's hours, the Pages deployment.
// DNS editing is left as it was: the screenshot mode sets it per picture.
void fill(AppStore& store, const QDateTime& now);

} // namespace Sample
