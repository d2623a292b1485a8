#pragma once

// A zone's traffic, the third of its tabs, for a period the user picks (24 hours, 7 days or 30
// days): a bar chart of requests with time labels under it, the period's bandwidth, unique
// visitors and share of server errors, the split between cached and uncached requests, and the
// countries with the most requests. The footer links to the zone's analytics in the dashboard.
//
// On show, and whenever the period changes, it loads that period's statistics; a period already
// loaded shows at once and sends nothing. The chosen period lives as long as the screen.

#include "access/Values.h"
#include "screens/ZoneScreen.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>
#include <vector>

class BarChart;
class DashboardLink;
class ErrorNote;
class HLGroup;
class HLRow;
class Meter;
class Seg;
class StatTile;
namespace Kit {
class TextLine;
}

class TrafficView : public ZoneScreen {
    Q_OBJECT
public:
    TrafficView(ScreenContext context, Zone zone, QWidget* parent = nullptr);

    // The five labels under the chart: the dates of the points at 0, n/4, n/2 and 3n/4 ("HH:mm"
    // over 24 hours, "MMM d" otherwise, in the locale and time zone given) and "now"; five empty
    // texts with fewer than two points.
    static QStringList axis(const std::optional<ZoneStats>& stats, StatRange range,
                            const QLocale& locale, const QTimeZone& zone);

    // The figures of the requests tile and the three tiles under it; "—" without statistics.
    struct Numbers {
        QString total;
        QString bandwidth;
        QString visitors;
        QString errors;

        bool operator==(const Numbers&) const = default;
    };
    static Numbers numbers(const std::optional<ZoneStats>& stats);

    // The cache tile: the rate in percent, the meter's two fractions and the two counts.
    struct CacheSplit {
        double rate = 0;
        double hit = 0;
        double miss = 0;
        double cached = 0;
        double uncached = 0;

        bool operator==(const CacheSplit&) const = default;
    };
    static CacheSplit cacheSplit(const std::optional<ZoneStats>& stats);

    // A country's share of the period's requests, 0 to 1, and as a whole percentage rounded half
    // away from zero; 0 when the period has no requests.
    static double share(double requests, double total);
    static QString sharePercent(double requests, double total);

    // What stands under "Top countries" when there are no country rows: "Loading…" during a
    // load, else "No country data for this range."; empty when rows are shown.
    static QString countriesText(const std::optional<Loadable<ZoneStats>>& entry);

    // One country row as shown.
    struct Country {
        QString name;
        double share = 0;
        QString percent;

        bool operator==(const Country&) const = default;
    };
    static constexpr std::size_t kCountryRows = 3;

    // What the screen shows for the period's entry in the store's statistics.
    struct Look {
        QString cadence;              // "hourly" or "daily"
        std::optional<QString> error; // the note over the chart, when the period failed to load
        Numbers numbers;
        std::vector<SeriesPoint> points;
        QStringList axis;
        QString cacheRate; // "93.4% cached"
        double hit = 0;    // the cache meter's two segments
        double miss = 0;
        QString cached;                 // "Cached 1.2K"
        QString uncached;               // "Uncached 80"
        std::vector<Country> countries; // the rows, at most kCountryRows
        QString countriesNote;          // `countriesText`
        QString dashboardPath;

        bool operator==(const Look&) const = default;
    };
    static Look look(const std::optional<Loadable<ZoneStats>>& entry, StatRange range,
                     const QString& zonePath, const QLocale& locale, const QTimeZone& zone);

    StatRange range() const { return m_range; }
    Seg* periodSwitch() const { return m_seg; }
    Kit::TextLine* cadence() const { return m_cadence; }
    ErrorNote* errorNote() const { return m_error; }
    Kit::TextLine* totalLine() const { return m_total; }
    BarChart* chart() const { return m_chart; }
    QStringList axisTexts() const;
    StatTile* figure(int index) const { return m_figures.at(std::size_t(index)); }
    Kit::TextLine* cacheRateLine() const { return m_cacheRate; }
    Meter* cacheMeter() const { return m_cacheMeter; }
    Kit::TextLine* cachedLine() const { return m_cached; }
    Kit::TextLine* uncachedLine() const { return m_uncached; }
    // The country rows shown, as "name|share text".
    QStringList countryTexts() const;
    Kit::TextLine* countriesNote() const { return m_noCountries; }
    DashboardLink* dashboardLink() const { return m_dashboard; }

protected:
    void sync() override;
    void appeared() override;

private:
    struct CountryRow {
        HLRow* row;
        Kit::TextLine* name;
        Meter* meter;
        Kit::TextLine* share;
    };

    QWidget* makePeriodBar();
    QWidget* makeRequestsTile();
    QWidget* makeFigures();
    QWidget* makeCacheTile();
    QWidget* makeCountries();
    void apply(const Look& look);
    void choose(int index);
    void startLoad();
    std::optional<Loadable<ZoneStats>> entry() const;

    StatRange m_range = StatRange::h24;
    Seg* m_seg = nullptr;
    Kit::TextLine* m_cadence = nullptr;
    ErrorNote* m_error;
    Kit::TextLine* m_total = nullptr;
    BarChart* m_chart = nullptr;
    std::array<Kit::TextLine*, 5> m_axis{};
    std::array<StatTile*, 3> m_figures{};
    Kit::TextLine* m_cacheRate = nullptr;
    Meter* m_cacheMeter = nullptr;
    Kit::TextLine* m_cached = nullptr;
    Kit::TextLine* m_uncached = nullptr;
    HLGroup* m_countries = nullptr;
    std::array<CountryRow, kCountryRows> m_countryRows{};
    Kit::TextLine* m_noCountries = nullptr;
    QWidget* m_noCountriesBox = nullptr;
    DashboardLink* m_dashboard;
};
