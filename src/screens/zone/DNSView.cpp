/*
 * Shows a zone's DNS records with a search, a type filter, row actions, deletion and a zone file
 * export. State flows one way: `sync()` hands the store's entry and the view's own state in
 * `m_own` to the static `look()`, which works out everything to show, and `apply()` writes the
 * result to the widgets. Handlers change `m_own` or the store and call `sync()` instead of
 * touching the widgets themselves. Loading, deleting and exporting run as coroutines that hold a
 * guard on the view and check it after a wait before they use the view again.
 */
#include "screens/zone/DNSView.h"

#include "core/AppStore.h"
#include "core/Describe.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Menus.h"
#include "kit/PaintedList.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/PlainText.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"
#include "screens/zone/DNSRows.h"
#include "screens/zone/DNSRules.h"

#include <QBoxLayout>
#include <QMenu>
#include <QTimer>

using dnsrules::Editing;

namespace {

Kit::TextRun plainRun(const QString& text) {
    return Kit::TextRun{text, std::nullopt, std::nullopt};
}

// Starts hidden; `apply()` later shows the one hint that fits the token's rights.
Note* hintNote(Kit::Symbol icon, const QList<Kit::TextRun>& runs) {
    auto* note = new Note(icon, NoteStyle::plain, runs);
    note->hide();
    return note;
}

// `isHidden()` tells whether the widget itself was hidden, whereas `isVisible()` is also false
// while a parent is not on screen and would cause needless writes here.
template <class W> void setShown(W* widget, bool visible) {
    if (widget->isHidden() == visible)
        widget->setVisible(visible);
}

} // namespace

// Builds every widget once, in the order they stack on the screen. Those that depend on loaded
// data start hidden and with empty or zero texts, and `apply()` fills and shows them.
DNSView::DNSView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    Screen* frame = setScaffold(makeDomainHeader(), makeDomainTabs(1));

    // Search row: the search, the type menu and, for a token that may edit, "Add record".
    auto* searchRow = new QWidget;
    auto* row = new QHBoxLayout(searchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The typed text lives in `m_own.query`, not in the field: the setter stores it and syncs,
    // which filters the rows again.
    m_search = new SearchField(dnsrules::searchPlaceholder(0),
                               Kit::Binding<QString>{[this] { return m_own.query; },
                                                     [this](const QString& typed) {
                                                         m_own.query = typed;
                                                         sync();
                                                     }});
    m_typeMenu = new MenuButton(m_own.type, MenuButton::kFilterBox,
                                QStringLiteral("Filter by record type"), [this](QMenu* menu) {
                                    // The entries are read from the store inside the callback, so
                                    // they follow the records held when it runs; with no records,
                                    // "All types" is the only entry.
                                    const std::vector<DNSRecord>* all = records();
                                    const QStringList types =
                                        dnsrules::typeList(all ? *all : std::vector<DNSRecord>{});
                                    for (const QString& entry : types)
                                        Kit::addMenuItem(menu, entry, entry == m_own.type,
                                                         [this, entry] { chooseType(entry); });
                                });
    m_add = new IconButton("plus", QStringLiteral("Add record"), false, [this] {
        // A route without a record id opens the editor for a new record.
        writableStore().setRoute(route::DNSRecord{this->zone().id, std::nullopt});
    });
    row->addWidget(m_search, 1);
    row->addWidget(m_typeMenu);
    row->addWidget(m_add);
    searchRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->addContent(searchRow);

    m_loadError = new ErrorNote(QString());
    m_loadError->hide();
    frame->addContent(m_loadError);

    m_statusRow = new QWidget;
    auto* statusBox = new QVBoxLayout(m_statusRow);
    statusBox->setContentsMargins(0, 20, 0, 0);
    m_status = new Kit::TextLine(QString(), Kit::font(12), HL::muted);
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->setExpanding(true);
    statusBox->addWidget(m_status);
    m_statusRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->addContent(m_statusRow);

    m_list = new Kit::PaintedList;
    m_list->setRowHeight(44);
    m_list->setMono({.monoTitle = true, .monoSubtitle = true});
    m_list->setPainter(std::make_shared<dnsrows::Painter>());
    m_list->setOnActivate([this](const QString& id) { clickRow(id); });
    m_list->setOnContextMenu([this](const QString& id, const QPoint& at) { openRowMenu(id, at); });
    m_list->hide();
    frame->addContent(m_list);

    m_warning = new Note("exclamationmark.triangle", NoteStyle::warn, QString());
    m_warning->hide();
    frame->addContent(m_warning);

    m_deleteError = new ErrorNote(QString());
    m_deleteError->hide();
    frame->addContent(m_deleteError);

    const QFont mono = Kit::font(12, QFont::Normal, Kit::Design::mono);
    m_hintEditable = hintNote(
        "pencil", {plainRun(QStringLiteral(
                      "Click a record to edit it. Right-click to copy its value or delete it."))});
    m_hintReadOnly = hintNote(
        "lock", {plainRun(QStringLiteral("Records are read-only with this token. Add ")),
                 Kit::TextRun{QStringLiteral("Zone · DNS · Edit"), mono, std::nullopt},
                 plainRun(QStringLiteral(" to change them. Click a row to copy its value."))});
    m_hintUndetermined =
        hintNote("lock", {plainRun(QStringLiteral("Click a row to copy its value."))});
    frame->addContent(m_hintEditable);
    frame->addContent(m_hintReadOnly);
    frame->addContent(m_hintUndetermined);

    m_footer = new FooterNote(dnsrules::footerText(0, 0), true);
    m_export =
        new HLButton(QStringLiteral("Export zone file"),
                     {.icon = "square.and.arrow.down", .small = true}, [this] { startExport(); });
    frame->addFooter(m_footer, 1);
    frame->addFooter(m_export);
}

// ---- Reading the store ----------------------------------------------------------------------

const std::vector<DNSRecord>* DNSView::records() const {
    // Null both when the store has no entry for the zone and when the entry has no value yet. The
    // pointer looks into the store's own data, so use it at once and do not keep it across a wait
    // or a change to the store.
    const auto entry = store().dns().constFind(zone().id);
    if (entry == store().dns().constEnd() || !entry->value)
        return nullptr;
    return &entry->value->records;
}

// Returns a copy, so a caller can hold the record while a menu or question is open, even if the
// store's list changes meanwhile.
std::optional<DNSRecord> DNSView::recordWithID(const QString& id) const {
    if (const std::vector<DNSRecord>* all = records())
        for (const DNSRecord& r : *all)
            if (r.id == id)
                return r;
    return std::nullopt;
}

Editing DNSView::editing() const {
    // No entry means the token's rights are not known yet, which becomes `undetermined` rather
    // than read-only.
    const auto entry = store().dnsEdit().constFind(zone().id);
    return dnsrules::editing(entry == store().dnsEdit().constEnd() ? std::nullopt
                                                                   : std::optional<bool>(*entry));
}

// Null until the first `sync()`, since all three hints start hidden.
Note* DNSView::hint() const {
    for (Note* note : {m_hintEditable, m_hintReadOnly, m_hintUndetermined})
        if (!note->isHidden())
            return note;
    return nullptr;
}

// A zone without an entry is passed as null, which `look()` shows as still loading.
void DNSView::sync() {
    const auto entry = store().dns().constFind(zone().id);
    const Loadable<AppStore::DNSList>* found =
        entry == store().dns().constEnd() ? nullptr : &*entry;
    apply(look(zone(), found, editing(), store().prefs().warnUnproxied, m_own));
}

// Each part compared before it is written, and nothing that holds the user's input.
void DNSView::apply(Look look) {
    m_search->setPlaceholder(look.placeholder);
    m_search->sync();
    m_typeMenu->setValue(look.type);
    setShown(m_add, look.canAdd);

    if (look.loadError)
        m_loadError->setMessage(*look.loadError);
    setShown(m_loadError, look.loadError.has_value());

    if (look.status && m_status->text() != *look.status)
        m_status->setText(*look.status);
    setShown(m_statusRow, look.status.has_value());

    // Must be read before the next line, which moves the rows out of `look`.
    const bool rows = !look.rows.empty();
    m_list->setRows(std::move(look.rows));
    setShown(m_list, rows);

    if (look.warning && m_warning->text()->text() != *look.warning)
        m_warning->text()->setPlainText(*look.warning);
    setShown(m_warning, look.warning.has_value());

    if (look.deleteError && m_deleteError->message() != *look.deleteError)
        m_deleteError->setMessage(*look.deleteError);
    setShown(m_deleteError, look.deleteError.has_value());

    // The three conditions exclude each other, so exactly one hint shows after every call.
    setShown(m_hintEditable, look.editing == Editing::editable);
    setShown(m_hintReadOnly, look.editing == Editing::readOnly);
    setShown(m_hintUndetermined, look.editing == Editing::undetermined);

    if (m_footer->text() != look.footer)
        m_footer->setText(look.footer);
    m_export->setEnabled(look.canExport);
}

DNSView::Look DNSView::look(const Zone& zone, const Loadable<AppStore::DNSList>* entry,
                            Editing editing, bool warnUnproxied, const Own& own) {
    // Null while loading and after a failed first load; the code below tells these apart by
    // `entry->error`.
    const AppStore::DNSList* list = entry && entry->value ? &*entry->value : nullptr;
    // An empty list that outlives the call, so `all` can be a reference in both cases without
    // copying the records.
    static const std::vector<DNSRecord> none;
    const std::vector<DNSRecord>& all = list ? list->records : none;
    // The total comes with the list and is not counted from the records or the rows, so neither a
    // filter nor the row cap changes it in the placeholder and the footer.
    const qint64 total = list ? list->total : 0;

    Look look;
    look.placeholder = dnsrules::searchPlaceholder(total);
    look.type = own.type;
    look.canAdd = editing == Editing::editable;
    // A load error shows only when there is no list: records already held stay on screen without
    // it.
    if (entry && !list && entry->error)
        look.loadError = entry->error;

    const std::vector<const DNSRecord*> shown = dnsrules::shown(all, own.type, own.query);
    // Without a list, a missing error means loading; with an error the status stays empty and the
    // error note speaks instead. An empty zone also says "No matching records."
    if (!entry || (!list && !entry->error))
        look.status = QStringLiteral("Loading records…");
    else if (list && shown.empty())
        look.status = QStringLiteral("No matching records.");

    look.rows.reserve(shown.size());
    for (const DNSRecord* r : shown)
        look.rows.push_back(dnsrows::row(*r, zone.name, own.copied == r->id));

    // Counted over all the zone's records, not the shown ones, so the warning stays while the
    // filter is set to MX. The same holds for the proxied count in the footer.
    const qint64 unproxied = dnsrules::unproxiedCount(all);
    if (warnUnproxied && unproxied > 0)
        look.warning = dnsrules::unproxiedWarning(unproxied);
    look.deleteError = own.deleteError;
    look.editing = editing;
    look.footer = dnsrules::footerText(total, dnsrules::proxiedCount(all));
    look.canExport = !own.exporting;
    return look;
}

// ---- Loading --------------------------------------------------------------------------------

void DNSView::appeared() {
    startKeyed(QStringLiteral("load"), zone().id, [this] {
        run(load(guard(this), zone().id), QStringLiteral("Loading DNS records"));
    });
}

// A failure left from an earlier delete is cleared first. The probe for edit rights starts after
// the records have loaded, so while the rights are unknown the rows can already be seen, but a
// click only copies.
QCoro::Task<> DNSView::load(TaskGuard<DNSView> self, QString zoneID) {
    self->m_own.deleteError.reset();
    self->sync();
    co_await self.store->loadDNS(zoneID, false);
    if (!self)
        co_return;
    co_await self.store->probeDNSEdit(zoneID);
}

// ---- Rows -----------------------------------------------------------------------------------

void DNSView::chooseType(const QString& type) {
    m_own.type = type;
    sync();
}

// Looks the record up again by id, because the store may have dropped it since the row was
// painted; then the click does nothing.
void DNSView::clickRow(const QString& id) {
    const std::optional<DNSRecord> record = recordWithID(id);
    if (!record)
        return;
    if (dnsrules::opensEditor(editing(), *record)) {
        writableStore().setRoute(route::DNSRecord{zone().id, record->id});
        return;
    }
    copy(*record);
}

void DNSView::openRowMenu(const QString& id, const QPoint& at) {
    const std::optional<DNSRecord> record = recordWithID(id);
    if (!record)
        return;
    // Read before the menu opens, so it can be out of date when an item is chosen; `askDelete`
    // checks again after its question.
    const bool deleting = store().deletingDNSRecord(zone().id, record->id);
    const QStringList items = dnsrules::menuItems(editing(), *record, deleting);
    // Events are handled while the menu is open, so the view, and the menu with it, can be
    // destroyed before `execMenu` returns. The guarded pointers turn null in that case, and
    // deleting a null pointer does nothing.
    const QPointer<DNSView> self(this);
    const QPointer<QMenu> menu = Kit::newMenu(this);
    for (const QString& item : items)
        menu->addAction(Kit::menuText(item));
    QAction* chosen = execMenu(menu, at);
    // The text is copied before the menu is deleted, because its actions go with it. An empty text
    // means the menu was closed without a choice.
    const QString choice = chosen ? chosen->text() : QString();
    delete menu.data();
    if (!self || choice.isEmpty())
        return;
    if (choice == QStringLiteral("Copy value"))
        copy(*record);
    else if (choice == QStringLiteral("Edit…"))
        writableStore().setRoute(route::DNSRecord{zone().id, record->id});
    else if (choice == QStringLiteral("Delete…"))
        askDelete(*record);
}

// Copies the same text the row shows as its value, so an MX record gives "10 mail.example.com"
// with its priority in front.
void DNSView::copy(const DNSRecord& record) {
    copyText(dnsrules::valueText(record));
    flash(record.id);
}

void DNSView::flash(const QString& id) {
    m_own.copied = id;
    sync();
    // With `this` as the context, the timer does not fire once the view is gone. If B is copied
    // while A still shows "Copied", A's timer finds B's id and leaves it, and B's own timer clears
    // it later.
    QTimer::singleShot(kCopiedMs, this, [this, id] {
        if (m_own.copied != id)
            return; // a later copy moved the feedback on
        m_own.copied.reset();
        sync();
    });
}

// ---- Deleting -------------------------------------------------------------------------------

Alert DNSView::deleteAlert(const DNSRecord& record) {
    Alert alert;
    alert.message = QStringLiteral("Delete ") + record.type + QStringLiteral(" record ") +
                    record.name + QLatin1Char('?');
    alert.details =
        dnsrules::valueText(record) +
        QStringLiteral("\n\nThis takes effect on Cloudflare right away and can't be undone.");
    // The positions matter: 0 deletes and 1 cancels, and `confirmDelete` compares the answer with
    // 0, so a new order must be changed there too.
    alert.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    alert.destructiveButton = 0;
    return alert;
}

// Only the Delete button's index counts as consent; any other answer leaves the record alone.
bool DNSView::confirmDelete(const Seams& seams, QWidget* over, const DNSRecord& record,
                            const Zone&) {
    return seams.ask(over, deleteAlert(record)) == 0;
}

// The session must match too: after a change of session, a zone with the same id could still be in
// the store, but the consent was given under the earlier one.
bool DNSView::stillThere(const AppStore& store, const QString& zoneID, qint64 session) {
    return store.session() == session && store.zone(zoneID).has_value();
}

void DNSView::askDelete(const DNSRecord& record) {
    // The guard, zone and session are taken before the question, since the view may be gone by the
    // time it is answered. After it, the guard must be tested before any member is used.
    const TaskGuard<DNSView> self = guard(this);
    const Zone zone = this->zone();
    const qint64 session = store().session();
    if (!confirmDelete(seams(), this, record, zone))
        return;
    if (!self || !stillThere(*self.store, zone.id, session))
        return; // the screen, the zone or the token went while the question was open
    if (store().deletingDNSRecord(zone.id, record.id))
        return; // deleted from elsewhere while the question was open
    startDelete(record);
}

// Clears the last failure and syncs at once, so an old error does not stand on screen while the
// new delete runs.
void DNSView::startDelete(const DNSRecord& record) {
    m_own.deleteError.reset();
    sync();
    run(remove(guard(this), zone(), record), QStringLiteral("Deleting a DNS record"));
}

// Turns a thrown failure into its text and gives nothing on success, so the caller can check its
// guard once for both outcomes. The operation is taken by value, which keeps it alive in this
// coroutine while it is awaited.
QCoro::Task<std::optional<QString>> DNSView::failureOf(QCoro::Task<> operation) {
    std::optional<QString> failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    co_return failure;
}

// The zone and record are passed by value because the coroutine goes on after `startDelete` has
// returned; references to the caller's data could dangle by then.
QCoro::Task<> DNSView::remove(TaskGuard<DNSView> self, Zone zone, DNSRecord record) {
    const std::optional<QString> failure =
        co_await failureOf(self.store->deleteDNSRecord(zone, record));
    if (!self)
        co_return;
    // A success leaves `deleteError` as it is, so it does not wipe the failure of another delete
    // that ended in the meantime.
    if (failure)
        self->m_own.deleteError = failure;
    self->sync();
}

// ---- Export ---------------------------------------------------------------------------------

void DNSView::startExport() {
    // One export at a time: the flag blocks a second start, and through `canExport` it also
    // disables the button until the first has ended.
    if (m_own.exporting)
        return;
    m_own.exporting = true;
    sync();
    run(exportFile(guard(this), zone()), QStringLiteral("Exporting the zone file"));
}

QCoro::Task<> DNSView::exportFile(TaskGuard<DNSView> self, Zone zone) {
    // The exception stops here so that the lines below run after a failure too; otherwise
    // `exporting` would stay set and the button would stay disabled.
    try {
        co_await self.store->exportZoneFile(zone);
    } catch (...) {
        // The store reports its own failures.
    }
    if (!self)
        co_return;
    self->m_own.exporting = false;
    self->sync();
}
