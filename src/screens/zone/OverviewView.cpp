/*
 * Builds its widgets once in the constructor and afterwards changes them along one path: sync()
 * collects the zone, the store's settings and statistics and the purge right, look() turns them
 * into a plain Look value, and apply() writes that value into the widgets. look(), figures(),
 * tags() and nameServerText() are static and work from their arguments alone, so they give the
 * same result without a store or a widget. appeared() starts the load that fills the store, and
 * the purge controls only change the route.
 */
#include "screens/zone/OverviewView.h"

#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Flow.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"
#include "screens/zone/Figures.h"

#include <QBoxLayout>

#include <cmath>

namespace {

// The leading symbol of a quick-action row, in a frame 16 points wide.
SymbolView* rowSymbol(Kit::Symbol symbol, qreal points) {
    // The height is rounded up, so ink 11.2 points high gets a frame of 12 and the frame is never
    // shorter than the symbol.
    const QSizeF ink = Kit::symbolSize(symbol, points);
    return new SymbolView(symbol, points, HL::ink, QFont::Normal,
                          QSize(16, int(std::ceil(ink.height()))));
}

// Settings that are not loaded count as off, and so does every value other than exactly "on". The
// switch's binding and look() share this test, so they cannot disagree.
bool devModeOn(const std::optional<ZoneSettings>& settings) {
    return settings && settings->devMode == QLatin1String("on");
}

} // namespace

// The two make functions assign m_tiles, m_devMode and m_nameServers, which apply() uses without a
// null check, so both have to run here, before the first sync().
OverviewView::OverviewView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    Screen* frame = setScaffold(makeDomainHeader(), makeDomainTabs(0));

    m_tags = new FlowTags;
    m_error = new ErrorNote(QString());
    m_error->hide();
    frame->addContent(m_tags);
    frame->addContent(m_error);
    frame->addContent(makeFigures());
    frame->addContent(makeQuickActions());

    frame->addFooter(makeUpdatedText());
    m_dashboard = makeDashboardLink(QStringLiteral("Dashboard"), dashboardPath(), {.small = true});
    frame->addFooter(m_dashboard);
    // apply() enables this button by the purge right but leaves the "Purge cache" row alone; the
    // screen both lead to checks the right again before it purges.
    m_purge = new HLButton(QStringLiteral("Purge cache"), {.primary = true, .small = true},
                           [this] { openPurge(); });
    frame->addFooter(m_purge);
}

// The tiles start from figures() without statistics, so their labels have a single source. apply()
// later replaces only values and deltas; a label that depended on the statistics would stay as it
// was built.
QWidget* OverviewView::makeFigures() {
    auto* grid = new QWidget;
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    const std::array<Figure, 4> shown = figures(std::nullopt);
    for (int row = 0; row < 2; ++row) {
        auto* line = new TileRow;
        for (int column = 0; column < 2; ++column) {
            // Tiles are numbered row by row: row 1, column 0 gives 1 * 2 + 0 = 2, the cache hit
            // rate. apply() relies on the same order.
            const std::size_t i = std::size_t(row * 2 + column);
            m_tiles[i] = new StatTile(shown[i].label, shown[i].value, shown[i].delta, 21);
            line->add(m_tiles[i]);
        }
        rows->addWidget(line);
    }
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return grid;
}

QWidget* OverviewView::makeQuickActions() {
    auto* group = new HLGroup;
    m_purgeRow = new HLRow(44, [this] { openPurge(); });
    m_purgeRow->add(rowSymbol("trash", 12));
    m_purgeRow->add(new RowText(QStringLiteral("Purge cache"),
                                QStringLiteral("Everything, files, hostnames or tags")));
    m_purgeRow->add(new Chevron);
    group->add(m_purgeRow);

    auto* devRow = new HLRow(44);
    devRow->add(rowSymbol("chevron.left.forwardslash.chevron.right", 11));
    devRow->add(new RowText(QStringLiteral("Development mode"),
                            QStringLiteral("Needs Zone Settings: Edit")));
    // It shows the zone's setting and cannot change it.
    const Kit::Binding<bool> devMode{[this] { return devModeOn(settings()); }, [](bool) {}};
    // The binding looks the setting up at each read instead of keeping a copy, so a plain sync()
    // of the switch is enough to follow the store.
    m_devMode = new HLSwitch(devMode, true, QStringLiteral("Development mode"));
    devRow->add(m_devMode);
    group->add(devRow);

    auto* nsRow = new HLRow(44);
    nsRow->add(rowSymbol("globe", 12));
    m_nameServers =
        new RowText(QStringLiteral("Nameservers"), Figures::kDash, {.monoSubtitle = true});
    nsRow->add(m_nameServers);
    // The zone is read at the click, and all its name servers are copied, although the row shows
    // just the first.
    m_copy = new IconButton("doc.on.doc", QStringLiteral("Copy nameservers"), false,
                            [this] { copyText(nameServerText(zone())); });
    nsRow->add(m_copy);
    group->add(nsRow);

    return Kit::captioned(new SectionLabel(QStringLiteral("Quick actions")), {group});
}

// Nothing is purged here: the footer button and the row both only set the store's route, with the
// zone's id.
void OverviewView::openPurge() {
    writableStore().setRoute(route::Purge{zone().id});
}

// No entry and an entry without a value are different results: only an entry can carry the error
// that look() shows.
std::optional<Loadable<ZoneStats>> OverviewView::stats() const {
    const auto entry = store().stats().constFind(AppStore::statsKey(zone().id, StatRange::h24));
    if (entry == store().stats().constEnd())
        return std::nullopt;
    return *entry;
}

// Empty until the store holds this zone's settings; the screen then has no tags and shows
// development mode as off.
std::optional<ZoneSettings> OverviewView::settings() const {
    const auto found = store().zoneSettings().constFind(zone().id);
    if (found == store().zoneSettings().constEnd())
        return std::nullopt;
    return *found;
}

// The id is both the key of the load and captured by value, so the load asks for the same zone
// that the key names.
void OverviewView::appeared() {
    const QString id = zone().id;
    startKeyed(QStringLiteral("overview"), id, [this, id] {
        run(writableStore().loadOverview(id, false), QStringLiteral("Loading the zone overview"));
    });
}

void OverviewView::sync() {
    apply(look(zone(), settings(), stats(), dashboardPath(), store().canPurge()));
}

void OverviewView::apply(const Look& look) {
    m_tags->setTags(look.tags);

    // The message is replaced only when it differs. Without an error the old text stays in the
    // note, which is merely hidden.
    if (look.error && m_error->message() != *look.error)
        m_error->setMessage(*look.error);
    m_error->setVisible(look.error.has_value());

    for (std::size_t i = 0; i < look.figures.size(); ++i) {
        m_tiles[i]->setValue(look.figures[i].value);
        m_tiles[i]->setDelta(look.figures[i].delta);
    }

    m_devMode->sync(); // its binding reads the same setting as `look.devMode`
    m_nameServers->setSubtitle(look.nameServer);

    m_dashboard->setPath(look.dashboardPath);
    m_purge->setEnabled(look.canPurge);
}

OverviewView::Look OverviewView::look(const Zone& zone, const std::optional<ZoneSettings>& settings,
                                      const std::optional<Loadable<ZoneStats>>& stats,
                                      const QString& zonePath, bool canPurge) {
    Look look;
    look.tags = tags(settings);
    // An error counts only when there is no value to show: an entry that holds both keeps its
    // figures on screen and its error out of sight.
    if (stats && !stats->value && stats->error)
        look.error = stats->error;
    look.figures = figures(stats ? stats->value : std::nullopt);
    look.devMode = devModeOn(settings);
    // A missing list and an empty one are treated alike, which also keeps front() from being
    // called on an empty vector.
    const std::vector<QString> servers = zone.name_servers.value_or(std::vector<QString>{});
    look.nameServer = servers.empty() ? Figures::kDash : servers.front();
    look.dashboardPath = zonePath;
    look.canPurge = canPurge;
    return look;
}

// ---- Derived values -------------------------------------------------------------------------

std::array<OverviewView::Figure, 4> OverviewView::figures(const std::optional<ZoneStats>& stats) {
    // These placeholders are also the result when there are no statistics. The code below
    // overwrites values and deltas by index, so the order here must match it.
    std::array<Figure, 4> shown{
        {{QStringLiteral("Requests \u00b7 24h"), Figures::kDash, std::nullopt},
         {QStringLiteral("Bandwidth"), Figures::kDash, std::nullopt},
         {QStringLiteral("Cache hit rate"), Figures::kDash, std::nullopt},
         {QStringLiteral("Threats blocked"), Figures::kDash, std::nullopt}}};
    if (!stats)
        return shown;
    const Totals& now = stats->current;
    const Totals& before = stats->previous;
    shown[0].value = Fmt::compact(now.requests);
    shown[0].delta = Figures::change(now.requests, before.requests);
    shown[1].value = Fmt::bytes(now.bytes);
    shown[1].delta = Figures::change(now.bytes, before.bytes);
    // The rate's delta is a plain difference, not a relative change like the other three: going
    // from 80 to 84 passes 4 to the formatter, where a relative change would be 5 percent.
    const double rate = Figures::cacheRate(now);
    shown[2].value = Figures::percent(rate);
    shown[2].delta =
        Figures::signedFixed(rate - Figures::cacheRate(before), QStringLiteral(" pts"));
    shown[3].value = Fmt::grouped(now.threats);
    shown[3].delta = Figures::change(now.threats, before.threats);
    return shown;
}

QStringList OverviewView::tags(const std::optional<ZoneSettings>& settings) {
    QStringList list;
    if (!settings)
        return list;
    const auto on = [](const QString& value) { return value == QLatin1String("on"); };
    // Any SSL value that is not empty gets a tag, unlike the settings below, which get one only
    // when enabled.
    if (!settings->ssl.isEmpty())
        list.append(QStringLiteral("SSL \u00b7 ") + settings->sslLabel());
    // Two values count as enabled here, "on" and "zrt"; testing for "on" alone would drop the tag
    // for the second.
    if (on(settings->tls13) || settings->tls13 == QLatin1String("zrt"))
        list.append(QStringLiteral("TLS 1.3"));
    if (on(settings->http3))
        list.append(QStringLiteral("HTTP/3"));
    if (on(settings->alwaysHTTPS))
        list.append(QStringLiteral("Always HTTPS"));
    return list;
}

QString OverviewView::nameServerText(const Zone& zone) {
    QStringList servers;
    // value_or() returns a temporary vector, which the range-for keeps alive until the loop ends.
    // Without name servers the loop adds nothing and the joined text is empty.
    for (const QString& server : zone.name_servers.value_or(std::vector<QString>{}))
        servers.append(server);
    return servers.join(QLatin1Char('\n'));
}
