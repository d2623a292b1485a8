#pragma once

// The domain list, the popover's home screen: three counters, a search field, the account's
// zones as painted rows (a click opens the zone's overview), a note naming the first zone whose
// certificate waits for validation, and a footer with the age of the data, what the token may
// change and a link to the account in the dashboard. It loads nothing itself: the store's
// refresh cycle fills what it shows.

#include "screens/ScreenView.h"

#include <optional>

class DashboardLink;
class ErrorNote;
class Note;
class SearchField;
class StatTile;
class Tag;

namespace Kit {
class PaintedList;
class TextLine;
} // namespace Kit

class DomainsView : public ScreenView {
    Q_OBJECT
public:
    explicit DomainsView(ScreenContext context, QWidget* parent = nullptr);

    // The note's text after the zone's name.
    static QString pendingText();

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
    void syncList();
    void syncPending();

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
