/*
 * Lays the domain list's widgets out once and then fills them from the store. `sync` gathers the
 * store's values, the static `look` works out from them what to show without touching a widget,
 * and `apply` writes the result to the screen. Typing in the search takes a shorter path,
 * `syncList`, which rebuilds the rows alone. Both paths read `m_query` and build rows with
 * `DomainRows::rows`, so they must pass it the same tables.
 */
#include "screens/zone/DomainsView.h"

#include "access/Fmt.h"
#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/PaintedList.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Text.h"
#include "kit/Titles.h"
#include "screens/zone/DomainRows.h"

#include <QBoxLayout>

namespace {

StatTile* counter(const QString& label) {
    return new StatTile(label, QStringLiteral("0"), std::nullopt, 21);
}

// A body child with an empty margin above it.
QWidget* below(int margin, QWidget* child) {
    // The margin belongs to a wrapper, so whoever hides the child has to hide its parent to close
    // the gap too.
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, margin, 0, 0);
    stack->addWidget(child);
    return box;
}

} // namespace

DomainsView::DomainsView(ScreenContext context, QWidget* parent)
    : ScreenView(std::move(context), parent)
    , m_domains(counter(QStringLiteral("Domains")))
    , m_active(counter(QStringLiteral("Active")))
    , m_requests(counter(QStringLiteral("Requests 24h")))
    , m_search(new SearchField(QStringLiteral("Search domains"),
                               Kit::Binding<QString>{[this] { return m_query; },
                                                     [this](QString typed) {
                                                         // Stored first, because `syncList` filters by
                                                         // `m_query`.
                                                         m_query = std::move(typed);
                                                         syncList();
                                                     }}))
    , m_error(new ErrorNote(QString()))
    , m_empty(new Kit::TextLine(QString(), Kit::font(12), HL::muted))
    , m_list(new Kit::PaintedList)
    , m_pending(new Note("exclamationmark.triangle", NoteStyle::warn, QList<Kit::TextRun>{}))
    , m_token(new Tag(QString(), {.ring = true, .icon = "lock"}))
    , m_dashboard(nullptr) {
    Screen* frame = setScaffold(makeTopHeader(QStringLiteral("Your "), QStringLiteral("domains")),
                                makeAccountTabs(0));

    auto* counters = new TileRow;
    counters->add(m_domains);
    counters->add(m_active);
    counters->add(m_requests);
    frame->addContent(counters);
    frame->addContent(m_search);
    frame->addContent(m_error);
    frame->addContent(below(20, m_empty));
    m_list->setRowHeight(44);
    m_list->setPainter(std::make_shared<DomainRows::Painter>());
    // A route set here replaces this screen a turn later, once the click has returned.
    m_list->setOnActivate([store = storePointer()](const QString& id) {
        if (store)
            store->setRoute(route::Overview{id});
    });
    frame->addContent(m_list);
    frame->addContent(m_pending);

    // The path stays empty until `apply` sets it from the selected account's id.
    m_dashboard = makeDashboardLink(QStringLiteral("Dashboard"), QString(), {.small = true});
    frame->addFooter(makeUpdatedText(), 1);
    frame->addFooter(m_token);
    frame->addFooter(m_dashboard);
}

// Starts with a space because it follows the zone's name directly, as a second run of the same
// text.
QString DomainsView::pendingText() {
    return QStringLiteral(
        " has a certificate waiting for validation. Check the DNS validation record.");
}

void DomainsView::sync() {
    const AppStore& s = store();
    const std::optional<Account> account = s.account();
    // The `Data` is a temporary that lives until this statement ends, which is enough because the
    // `Look` holds values and no references into it.
    apply(look(s.zones(),
               Data{.certs = s.certs(),
                    .req24 = s.req24(),
                    .spark = s.spark(),
                    .active = s.activeCount(),
                    .requests = s.totalRequests24(),
                    .loading = s.loading(),
                    .error = s.error(),
                    .tokenLabel = s.tokenLabel(),
                    .accountID = account ? account->id : QString()},
               m_query));
}

void DomainsView::apply(Look look) {
    m_domains->setValue(look.domains);
    m_active->setValue(look.active);
    m_requests->setValue(look.requests);

    // A failure that has not changed is not set again. When it clears, the note is only hidden and
    // keeps its old message.
    if (look.error && m_error->message() != *look.error)
        m_error->setMessage(*look.error);
    m_error->setVisible(look.error.has_value());
    m_empty->setText(look.emptyText);
    // Hides the wrapper made by `below`, so the 20 points above the text go with it.
    m_empty->parentWidget()->setVisible(look.emptyShown);

    applyRows(std::move(look.rows));
    applyPending(look.pending);

    m_token->setText(look.tokenLabel);
    m_dashboard->setPath(look.dashboardPath);
}

// The counters, notes and footer do not depend on the search, so they are left as the last `apply`
// set them.
void DomainsView::syncList() {
    const AppStore& s = store();
    applyRows(DomainRows::rows(s.zones(), s.certs(), s.req24(), s.spark(), m_query));
}

void DomainsView::applyRows(std::vector<Kit::ListRow> rows) {
    // No zones, or none that matches: no group, and no text saying so.
    m_list->setVisible(!rows.empty());
    // Handed over last: the emptiness test above must read the rows before they are moved away.
    m_list->setRows(std::move(rows));
}

// Visibility is set on each call, the text only when the name differs from the one already
// written. `m_pendingName` survives hiding: for "a.com", then none, then "a.com" again, the note
// hides and returns without its runs being rebuilt.
void DomainsView::applyPending(const std::optional<QString>& name) {
    m_pending->setVisible(name.has_value());
    if (!name || name == m_pendingName)
        return;
    m_pendingName = name;
    m_pending->text()->setRuns({Kit::TextRun{*m_pendingName, Kit::font(12, QFont::Medium), HL::ink},
                                Kit::TextRun{pendingText(), std::nullopt, std::nullopt}});
}

DomainsView::Look DomainsView::look(const std::vector<Zone>& zones, const Data& data,
                                    const QString& query) {
    Look look;
    // Counts all zones held, not just those the search finds, so typing does not change it.
    look.domains = QString::number(zones.size());
    look.active = QString::number(data.active);
    look.requests = Fmt::compact(data.requests);

    // A failed refresh shows only while there is no list to show; an older list stays instead.
    const bool none = zones.empty();
    if (none && data.error)
        look.error = data.error;
    look.emptyText = data.loading ? QStringLiteral("Loading domains\u2026")
                                  : QStringLiteral("No domains in this account.");
    // With no zones, either the failure or this text shows, not both: a failure hides the text
    // even while loading is under way. With zones held, neither shows.
    look.emptyShown = none && !look.error;

    look.rows = DomainRows::rows(zones, data.certs, data.req24, data.spark, query);
    // Looks through all zones regardless of the search, so the note may name a zone that the list
    // currently filters out.
    if (const Zone* first = DomainRows::firstPending(zones, data.certs))
        look.pending = first->name;

    look.tokenLabel = data.tokenLabel;
    look.dashboardPath = data.accountID;
    return look;
}
