/*
 * Builds the traffic screen once and then refills the same widgets from the store. `sync` reads
 * the entry for the chosen period, `look` turns it into plain display values through static
 * functions that touch no widget, and `apply` writes those values out. `m_range` is the state that
 * ties this together: both `entry` and `startLoad` build their key from it, so it has to change
 * before either runs. Showing the screen starts a load, and choosing a period first redraws from
 * what is stored and then starts one.
 */
#include "screens/zone/TrafficView.h"

#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Meters.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"
#include "screens/zone/BarChart.h"
#include "screens/zone/Figures.h"

#include <QBoxLayout>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// The spacing a stack gives when none is asked for.
constexpr int kDefaultSpacing = 8;

// The line has no parent yet; the layout it is added to gives it one, so callers must place it.
Kit::TextLine* line(const QString& text, const QFont& font, const QColor& color) {
    return new Kit::TextLine(text, font, color);
}

// Passing `owner` to the constructor installs the layout on it, so `owner` must not have a layout
// already. The margins are cleared because Qt would otherwise add the style's own.
QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* box = new QHBoxLayout(owner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    return box;
}

} // namespace

TrafficView::TrafficView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    // The tab index counts from zero: 2 is the third tab.
    Screen* frame = setScaffold(makeDomainHeader(), makeDomainTabs(2));
    frame->addContent(makePeriodBar());
    m_error = new ErrorNote(QString());
    // Stays hidden until `apply` gets a look with an error.
    m_error->hide();
    frame->addContent(m_error);
    frame->addContent(makeRequestsTile());
    frame->addContent(makeFigures());
    frame->addContent(makeCacheTile());
    frame->addContent(makeCountries());

    frame->addFooter(makeUpdatedText());
    // The path is empty at first; `apply` fills it in from the look.
    m_dashboard = makeDashboardLink(QStringLiteral("Full analytics"), QString(), {.small = true});
    frame->addFooter(m_dashboard);
}

// ---- Building -------------------------------------------------------------------------------

QWidget* TrafficView::makePeriodBar() {
    auto* bar = new QWidget;
    QHBoxLayout* box = row(bar, kDefaultSpacing);
    // The order of the segments has to match the raw values of `StatRange`: the raw value selects
    // the initial segment, and `choose` turns the clicked index back into a range.
    m_seg = new Seg({QStringLiteral("24h"), QStringLiteral("7d"), QStringLiteral("30d")},
                    rawValue(m_range), true, [this](int index) { choose(index); });
    box->addWidget(m_seg, 0, Qt::AlignVCenter);
    box->addStretch(1);
    m_cadence = line(QString(), Kit::font(11.5, QFont::Normal, Kit::Design::mono), HL::muted);
    box->addWidget(m_cadence, 0, Qt::AlignVCenter);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bar;
}

QWidget* TrafficView::makeRequestsTile() {
    auto* tile = new Tile;
    auto* head = new QWidget;
    QHBoxLayout* box = row(head, kDefaultSpacing);
    auto* caption = line(QStringLiteral("Requests"), Kit::font(12), HL::muted);
    m_total = line(Figures::kDash, Kit::font(21, QFont::Medium), HL::ink);
    m_total->setTabularDigits(true);
    // The two texts share their first baseline: the smaller one sits as far above the bottom as
    // the larger one's descent reaches below its own.
    const qreal lift =
        Kit::lineMetrics(m_total->font()).descent - Kit::lineMetrics(caption->font()).descent;
    auto* captionBox = new QWidget;
    QHBoxLayout* captionRow = row(captionBox, 0);
    // Layout margins are whole pixels, so the lift is rounded: descents of 4.6 and 2.7 differ by
    // 1.9 and give a margin of 2. The lower bound of 0 covers a caption whose descent is the
    // larger one.
    captionRow->setContentsMargins(0, 0, 0, std::max(0, int(std::lround(lift))));
    captionRow->addWidget(caption);
    box->addWidget(captionBox, 0, Qt::AlignBottom);
    box->addStretch(1);
    box->addWidget(m_total, 0, Qt::AlignBottom);
    tile->add(head);

    tile->stack()->addSpacing(6);
    m_chart = new BarChart;
    tile->add(m_chart);

    auto* axis = new QWidget;
    QHBoxLayout* labels = row(axis, kDefaultSpacing);
    for (std::size_t i = 0; i < m_axis.size(); ++i) {
        m_axis[i] = line(QString(), Kit::font(11, QFont::Normal, Kit::Design::mono), HL::faint);
        // With the width hint ignored and equal stretch, the five labels share the width evenly
        // whatever their texts, so a long date cannot shift its neighbours.
        m_axis[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The outer labels sit flush with the two ends of the axis; those between are centred in
        // their share.
        m_axis[i]->setAlignment(i == 0                   ? Qt::AlignLeft
                                : i + 1 == m_axis.size() ? Qt::AlignRight
                                                         : Qt::AlignHCenter);
        labels->addWidget(m_axis[i], 1);
    }
    tile->add(axis);
    return tile;
}

QWidget* TrafficView::makeFigures() {
    auto* tiles = new TileRow;
    const QString labels[] = {QStringLiteral("Bandwidth"), QStringLiteral("Visitors"),
                              QStringLiteral("Errors")};
    // `labels` needs one entry for each tile in `m_figures`, and its order is the one `apply`
    // relies on when it sets values by index.
    for (std::size_t i = 0; i < m_figures.size(); ++i) {
        m_figures[i] = new StatTile(labels[i], Figures::kDash, std::nullopt, 17);
        tiles->add(m_figures[i]);
    }
    return tiles;
}

QWidget* TrafficView::makeCacheTile() {
    auto* tile = new Tile;
    auto* head = new QWidget;
    QHBoxLayout* box = row(head, kDefaultSpacing);
    box->addWidget(line(QStringLiteral("Cache"), Kit::font(12), HL::muted), 0, Qt::AlignVCenter);
    box->addStretch(1);
    m_cacheRate = line(QString(), Kit::font(12, QFont::Normal, Kit::Design::mono), HL::ink);
    box->addWidget(m_cacheRate, 0, Qt::AlignVCenter);
    tile->add(head);

    tile->stack()->addSpacing(4);
    m_cacheMeter = new Meter(QStringLiteral("Cache split"));
    tile->add(m_cacheMeter);
    tile->stack()->addSpacing(4);

    auto* counts = new QWidget;
    QHBoxLayout* countRow = row(counts, 14);
    const QFont small = Kit::font(11, QFont::Normal, Kit::Design::mono);
    m_cached = line(QString(), small, HL::muted);
    m_uncached = line(QString(), small, HL::muted);
    countRow->addWidget(m_cached, 0, Qt::AlignVCenter);
    countRow->addWidget(m_uncached, 0, Qt::AlignVCenter);
    countRow->addStretch(1);
    tile->add(counts);
    return tile;
}

QWidget* TrafficView::makeCountries() {
    m_countries = new HLGroup;
    // All the rows are made here and start hidden; `apply` fills and shows as many as there are
    // countries, so no widgets are created or deleted on a refresh.
    for (CountryRow& country : m_countryRows) {
        country.row = new HLRow(34);
        country.name = line(QString(), Kit::font(13, QFont::Medium), HL::ink);
        // Fixed widths for the name and the share leave each meter the same space, so the bars of
        // different rows line up and can be compared.
        country.name->setFixedWidth(96);
        country.meter = new Meter(QString());
        country.share = line(QString(), Kit::font(12, QFont::Normal, Kit::Design::mono), HL::muted);
        country.share->setFixedWidth(34);
        country.share->setAlignment(Qt::AlignRight);
        country.row->add(country.name);
        country.row->add(country.meter, 1);
        country.row->add(country.share);
        country.row->hide();
        m_countries->add(country.row);
    }

    m_noCountriesBox = new QWidget;
    auto* padding = new QVBoxLayout(m_noCountriesBox);
    padding->setContentsMargins(2, 2, 2, 2);
    m_noCountries = line(QString(), Kit::font(12), HL::muted);
    m_noCountries->setExpanding(true);
    padding->addWidget(m_noCountries);
    // The list and the note share one caption, and `apply` shows exactly one of them at a time.
    return Kit::captioned(new SectionLabel(QStringLiteral("Top countries")),
                          {m_countries, m_noCountriesBox});
}

// ---- Behaviour ------------------------------------------------------------------------------

void TrafficView::choose(int index) {
    // An index that matches no period is ignored and leaves the current one in place.
    const std::optional<StatRange> range = statRangeFromRaw(index);
    if (!range)
        return;
    // Set before `sync` and `startLoad`, since both read it; otherwise they would work on the
    // previous period.
    m_range = *range;
    m_seg->setSelected(index);
    sync(); // the period's labels and stored figures at once
    startLoad();
}

void TrafficView::appeared() {
    startLoad();
}

void TrafficView::startLoad() {
    // The zone's id and the period are copied into the callback, so the load stays with the key it
    // was started under even if the user picks another period before it runs.
    const QString id = zone().id;
    const StatRange range = m_range;
    startKeyed(QStringLiteral("stats"), AppStore::statsKey(id, range), [this, id, range] {
        run(writableStore().loadStats(id, range, false),
            QStringLiteral("Loading traffic statistics"));
    });
}

// Gives no value when the store has no entry for this zone and period, which differs from an entry
// that is still loading or has failed. The key is built as in `startLoad`, so a finished load is
// found here.
std::optional<Loadable<ZoneStats>> TrafficView::entry() const {
    const auto found = store().stats().constFind(AppStore::statsKey(zone().id, m_range));
    if (found == store().stats().constEnd())
        return std::nullopt;
    return *found;
}

void TrafficView::sync() {
    apply(look(entry(), m_range, dashboardPath(), seams().locale, seams().timeZone));
}

// Writes a look to the widgets and decides nothing about the data itself. It is meant to run
// repeatedly, so each part is either rewritten or hidden on every call.
void TrafficView::apply(const Look& look) {
    m_cadence->setText(look.cadence);

    // The message is replaced only when it differs. Without an error the old text stays in the
    // note, which the next line hides.
    if (look.error && m_error->message() != *look.error)
        m_error->setMessage(*look.error);
    m_error->setVisible(look.error.has_value());

    m_total->setText(look.numbers.total);
    // The indexes follow the order of the labels in `makeFigures`: bandwidth, visitors, errors.
    m_figures[0]->setValue(look.numbers.bandwidth);
    m_figures[1]->setValue(look.numbers.visitors);
    m_figures[2]->setValue(look.numbers.errors);

    m_chart->setPoints(look.points);
    for (std::size_t i = 0; i < m_axis.size(); ++i)
        m_axis[i]->setText(look.axis.at(qsizetype(i)));

    m_cacheRate->setText(look.cacheRate);
    // The two fractions are drawn as neighbouring segments. Without statistics both are 0 and the
    // meter has nothing to fill.
    m_cacheMeter->setSegments({{look.hit, HL::ink}, {look.miss, HL::spark}});
    m_cached->setText(look.cached);
    m_uncached->setText(look.uncached);

    for (std::size_t i = 0; i < m_countryRows.size(); ++i) {
        const CountryRow& country = m_countryRows[i];
        // Rows beyond the last country keep their old texts but are hidden, and `countryTexts`
        // skips them.
        const bool shownRow = i < look.countries.size();
        if (shownRow) {
            const Country& c = look.countries[i];
            country.name->setText(c.name);
            country.meter->setSegments({{c.share, HL::ink}});
            // Compared first, since setting an accessible name can announce a change to assistive
            // tools even when the text is the same.
            if (country.meter->accessibleName() != c.name)
                country.meter->setAccessibleName(c.name);
            country.share->setText(c.percent);
        }
        country.row->setVisible(shownRow);
    }
    m_countries->setVisible(!look.countries.empty());
    m_noCountries->setText(look.countriesNote);
    m_noCountriesBox->setVisible(look.countries.empty());

    m_dashboard->setPath(look.dashboardPath);
}

TrafficView::Look TrafficView::look(const std::optional<Loadable<ZoneStats>>& entry,
                                    StatRange range, const QString& zonePath, const QLocale& locale,
                                    const QTimeZone& zone) {
    // Merges "no entry" and "an entry without a value" into one case, so the functions below
    // handle a single kind of absence.
    const std::optional<ZoneStats> stats = entry ? entry->value : std::nullopt;
    Look look;
    look.cadence = range == StatRange::h24 ? QStringLiteral("hourly") : QStringLiteral("daily");
    // An error is shown only when there are no figures to show. If a value is present along with
    // an error, the figures stay and no note appears.
    if (entry && !entry->value && entry->error)
        look.error = entry->error;
    look.numbers = numbers(stats);
    look.points = stats ? stats->points : std::vector<SeriesPoint>{};
    look.axis = axis(stats, range, locale, zone);

    const CacheSplit split = cacheSplit(stats);
    look.cacheRate = Figures::percent(split.rate) + QStringLiteral(" cached");
    look.hit = split.hit;
    look.miss = split.miss;
    look.cached = QStringLiteral("Cached ") + Fmt::compact(split.cached);
    look.uncached = QStringLiteral("Uncached ") + Fmt::compact(split.uncached);

    if (stats) {
        // Shares are taken of all the period's requests, not of the listed countries together, so
        // the rows need not add up to 100%.
        const double total = stats->current.requests;
        for (const ZoneStats::Country& c : stats->countries) {
            // Takes the first countries in the order the statistics give them; nothing is sorted
            // here.
            if (look.countries.size() == kCountryRows)
                break;
            look.countries.push_back(
                {c.name, share(c.requests, total), sharePercent(c.requests, total)});
        }
    }
    look.countriesNote = countriesText(entry);
    look.dashboardPath = zonePath + QStringLiteral("/analytics/traffic");
    return look;
}

// ---- Derived values -------------------------------------------------------------------------

QStringList TrafficView::axis(const std::optional<ZoneStats>& stats, StatRange range,
                              const QLocale& locale, const QTimeZone& zone) {
    const std::size_t n = stats ? stats->points.size() : 0;
    // Returns five empty texts rather than an empty list, because `apply` reads one entry for each
    // axis label.
    if (n < 2)
        return QStringList(5, QString());
    const QString format =
        range == StatRange::h24 ? QStringLiteral("HH:mm") : QStringLiteral("MMM d");
    QStringList labels;
    // Integer division picks the points: 24 points give 0, 6, 12 and 18, and 7 points give 0, 1, 3
    // and 5. With just 2 points the indexes are 0, 0, 1 and 1, so dates repeat.
    for (const std::size_t index : {std::size_t(0), n / 4, n / 2, 3 * n / 4}) {
        const QDateTime date = stats->points[std::min(index, n - 1)].date;
        labels.append(locale.toString(date.toTimeZone(zone), format));
    }
    // The right end is labelled "now" instead of with the last point's date.
    labels.append(QStringLiteral("now"));
    return labels;
}

TrafficView::Numbers TrafficView::numbers(const std::optional<ZoneStats>& stats) {
    if (!stats)
        return {Figures::kDash, Figures::kDash, Figures::kDash, Figures::kDash};
    const Totals& now = stats->current;
    // Server errors as a percentage of requests: 3 of 200 gives 1.5. A period without requests
    // gives 0 instead of dividing by zero, while missing statistics give dashes above.
    const double errors = now.requests > 0 ? now.errors5xx / now.requests * 100 : 0;
    return {Fmt::compact(now.requests), Fmt::bytes(now.bytes), Fmt::compact(now.uniques),
            Figures::percent(errors)};
}

TrafficView::CacheSplit TrafficView::cacheSplit(const std::optional<ZoneStats>& stats) {
    // Without statistics all the fields stay 0, including both meter fractions.
    if (!stats)
        return {};
    const Totals& now = stats->current;
    CacheSplit split;
    split.cached = now.cached;
    // Kept from going below 0 in case more requests are counted as cached than were made.
    split.uncached = std::max(0.0, now.requests - now.cached);
    if (now.requests > 0) {
        // The rate is in percent and the meter's parts are fractions: 934 cached of 1,000 gives a
        // rate of 93.4, a hit of 0.934 and a miss of 0.066, with 66 uncached.
        split.rate = now.cached / now.requests * 100;
        split.hit = split.rate / 100;
        split.miss = (100 - split.rate) / 100;
    } else {
        // A loaded period without requests fills the whole meter as a miss, which sets it apart
        // from the empty meter shown without statistics.
        split.miss = 1;
    }
    return split;
}

double TrafficView::share(double requests, double total) {
    return total > 0 ? requests / total : 0;
}

QString TrafficView::sharePercent(double requests, double total) {
    // Multiplied before it is divided, so that a half (5 of 1,000) stays exactly a half and rounds
    // up.
    const double percent = total > 0 ? requests * 100 / total : 0;
    // 5 of 1,000 is 0.5 and shows as "1%"; 4 of 1,000 is 0.4 and shows as "0%".
    return Fmt::fixed(std::round(percent), 0) + QLatin1Char('%');
}

QString TrafficView::countriesText(const std::optional<Loadable<ZoneStats>>& entry) {
    if (entry && entry->value && !entry->value->countries.empty())
        return QString();
    // Tested after the rows, so countries already stored stay without a note during a reload. An
    // entry with an empty country list still reads as loading until its load ends.
    if (entry && entry->loading)
        return QStringLiteral("Loading\u2026");
    return QStringLiteral("No country data for this range.");
}

// ---- Test accessors -------------------------------------------------------------------------

QStringList TrafficView::axisTexts() const {
    QStringList texts;
    for (const Kit::TextLine* label : m_axis)
        texts.append(label->text());
    return texts;
}

// Tests `isHidden` rather than `isVisible`, which would be false for every row while the window
// itself is not on screen.
QStringList TrafficView::countryTexts() const {
    QStringList texts;
    for (const CountryRow& country : m_countryRows)
        if (!country.row->isHidden())
            texts.append(country.name->text() + QLatin1Char('|') + country.share->text());
    return texts;
}
