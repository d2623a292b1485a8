#pragma once

// A zone's overview, the first of its three tabs: its main security and protocol settings as a
// wrapping row of tags, four figures of the last 24 hours against the 24 hours before, and three
// quick actions (the purge screen, the development-mode state, the name servers with a copy
// button). Its footer holds the age of the last refresh, the zone's dashboard link and a
// "Purge cache" button that needs the purge right.
//
// On show it loads the zone's settings (once per zone) and its 24-hour statistics; the refresh
// cycle reloads both while the screen is current.

#include "access/Values.h"
#include "screens/ZoneScreen.h"

#include <QStringList>

#include <array>
#include <optional>

class DashboardLink;
class ErrorNote;
class FlowTags;
class HLButton;
class HLRow;
class IconButton;
class HLSwitch;
class RowText;
class StatTile;

class OverviewView : public ZoneScreen {
    Q_OBJECT
public:
    OverviewView(ScreenContext context, Zone zone, QWidget* parent = nullptr);

    // One figure tile as shown.
    struct Figure {
        QString label;
        QString value;
        std::optional<QString> delta;

        bool operator==(const Figure&) const = default;
    };
    // The four tiles, row by row: requests, bandwidth, cache hit rate, threats blocked. Without
    // statistics every value is "—" and no tile has a delta line.
    static std::array<Figure, 4> figures(const std::optional<ZoneStats>& stats);
    // The settings worth a tag: the SSL mode, TLS 1.3, HTTP/3 and Always HTTPS when on.
    static QStringList tags(const std::optional<ZoneSettings>& settings);
    // The name servers as copied: one per line, no line break at the end.
    static QString nameServerText(const Zone& zone);

    // What the screen shows for the zone, its settings and its 24-hour statistics.
    struct Look {
        QStringList tags;
        std::optional<QString> error; // the 24-hour statistics failed to load
        std::array<Figure, 4> figures;
        bool devMode = false;
        QString nameServer; // the first name server, "—" without one
        QString dashboardPath;
        bool canPurge = false;

        bool operator==(const Look&) const = default;
    };
    static Look look(const Zone& zone, const std::optional<ZoneSettings>& settings,
                     const std::optional<Loadable<ZoneStats>>& stats, const QString& zonePath,
                     bool canPurge);

    FlowTags* tagRow() const { return m_tags; }
    ErrorNote* errorNote() const { return m_error; }
    StatTile* tile(int index) const { return m_tiles.at(std::size_t(index)); }
    HLRow* purgeRow() const { return m_purgeRow; }
    HLSwitch* devModeSwitch() const { return m_devMode; }
    RowText* nameServerRow() const { return m_nameServers; }
    IconButton* copyButton() const { return m_copy; }
    DashboardLink* dashboardLink() const { return m_dashboard; }
    HLButton* purgeButton() const { return m_purge; }

protected:
    void sync() override;
    void appeared() override;

private:
    QWidget* makeFigures();
    QWidget* makeQuickActions();
    void apply(const Look& look);
    void openPurge();
    std::optional<Loadable<ZoneStats>> stats() const;
    std::optional<ZoneSettings> settings() const;

    FlowTags* m_tags;
    ErrorNote* m_error;
    std::array<StatTile*, 4> m_tiles{};
    HLRow* m_purgeRow = nullptr;
    HLSwitch* m_devMode = nullptr;
    RowText* m_nameServers = nullptr;
    IconButton* m_copy = nullptr;
    DashboardLink* m_dashboard;
    HLButton* m_purge;
};
