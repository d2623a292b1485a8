#pragma once

// The domain list, the popover's home screen: three counters, a search field, the account's
// zones as painted rows (a click opens the zone's overview), a note naming the first zone whose
// certificate waits for validation, and a footer with the age of the data, what the token may
// change and a link to the account in the dashboard. It loads nothing itself: the store's
// refresh cycle fills what it shows.

#include "access/RestModels.h"
#include "access/Values.h"
#include "kit/PaintedList.h"
#include "screens/ScreenView.h"

#include <QHash>

#include <optional>
#include <vector>

class DashboardLink;
class ErrorNote;
class Note;
class SearchField;
class StatTile;
class Tag;

namespace Kit {
class TextLine;
} // namespace Kit

class DomainsView : public ScreenView {
    Q_OBJECT
public:
    explicit DomainsView(ScreenContext context, QWidget* parent = nullptr);

    // The note's text after the zone's name.
    static QString pendingText();

    // The store's values the screen shows besides the zones (those are passed apart, by
    // reference: the list can be long).
    struct Data {
        QHash<QString, CertInfo> certs;
        QHash<QString, double> req24;
        QHash<QString, std::vector<double>> spark;
        qint64 active = 0;   // the store's count of active zones
        double requests = 0; // and its total of requests over 24 hours
        bool loading = false;
        std::optional<QString> error; // the last refresh's failure
        QString tokenLabel;           // what the token may change
        QString accountID;            // the selected account's; empty without one
    };

    // What the screen shows for the store's zones and values and the search.
    struct Look {
        QString domains; // the three counters
        QString active;
        QString requests;
        std::optional<QString> error; // the refresh's failure, while no zone is held
        QString emptyText; // "Loading domains…" or "No domains in this account.", hidden or not
        bool emptyShown = false;        // while no zone is held and no failure shows
        std::vector<Kit::ListRow> rows; // the zones the search finds; none: no list
        std::optional<QString> pending; // the first zone whose certificate waits, by name
        QString tokenLabel;
        QString dashboardPath;

        bool operator==(const Look&) const = default;
    };
    static Look look(const std::vector<Zone>& zones, const Data& data, const QString& query);

    StatTile* domainsCounter() const { return m_domains; }
    StatTile* activeCounter() const { return m_active; }
    StatTile* requestsCounter() const { return m_requests; }
    SearchField* search() const { return m_search; }
    const QString& query() const { return m_query; }
    ErrorNote* errorNote() const { return m_error; }
    // "Loading domains…" or "No domains in this account."; hidden while zones are listed.
    Kit::TextLine* emptyText() const { return m_empty; }
    Kit::PaintedList* list() const { return m_list; }
    Note* pendingNote() const { return m_pending; }
    Tag* tokenTag() const { return m_token; }
    DashboardLink* dashboardLink() const { return m_dashboard; }

protected:
    void sync() override;

private:
    void apply(Look look);
    // On a key in the search: the list alone.
    void syncList();
    void applyRows(std::vector<Kit::ListRow> rows);
    void applyPending(const std::optional<QString>& name);

    QString m_query;
    std::optional<QString> m_pendingName; // the zone the note names now
    StatTile* m_domains;
    StatTile* m_active;
    StatTile* m_requests;
    SearchField* m_search;
    ErrorNote* m_error;
    Kit::TextLine* m_empty;
    Kit::PaintedList* m_list;
    Note* m_pending;
    Tag* m_token;
    DashboardLink* m_dashboard;
};
