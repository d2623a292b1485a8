/*
 * Adds, edits or deletes one DNS record. The user's input is written to `m_own`, after which
 * `sync` derives a `Look` from it and the store, and `apply` brings the widgets into line. The
 * constructor decides once whether there is a form: a record whose type is not editable gets a
 * note and a dashboard link in its place. Saving and deleting both mark `m_own.busy`, run as
 * guarded coroutines and end in `finish`, which returns to the DNS list or shows the failure.
 */
#include "screens/zone/DNSRecordView.h"

#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Menus.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "screens/zone/DNSView.h"
#include "screens/zone/RecordField.h"

#include <QMenu>

namespace {

// `isHidden` is the widget's own flag, whereas `isVisible` is also false while a parent is hidden.
// Testing it means `setVisible` is called only when the wanted state changes.
template <class W> void setShown(W* widget, bool visible) {
    if (widget->isHidden() == visible)
        widget->setVisible(visible);
}

// A type that is not in the list maps to 0, so the picker gets a usable index and not -1.
int typeIndex(const QString& type) {
    const qsizetype index = DNSRecord::editableTypes.indexOf(type);
    return index < 0 ? 0 : int(index);
}

} // namespace

// Members are initialised in the order the class declares them, so `m_record` must be declared
// before `m_formMode` and `m_own`, which read it. The `zone` parameter hides the accessor and has
// been moved from by then, hence `this->zone()`.
DNSRecordView::DNSRecordView(ScreenContext context, Zone zone, std::optional<DNSRecord> record,
                             QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent)
    , m_record(std::move(record))
    , m_formMode(inForm(m_record))
    , m_own{RecordForm::initial(this->zone(), m_record), false, std::nullopt} {
    m_header = new SubHeader(m_record ? QStringLiteral("Edit ") : QStringLiteral("Add "),
                             QStringLiteral("record"), this->zone().name, true, [this] { back(); });
    QWidget* tabs = nullptr;
    if (m_formMode) {
        m_seg = new Seg(DNSRecord::editableTypes, typeIndex(m_own.form.type), false,
                        [this](int i) { chooseType(i); });
        tabs = Kit::tabsSlot(m_seg);
    }
    Screen* frame = setScaffold(m_header, tabs);

    if (m_formMode) {
        buildForm(frame);
    } else {
        // `m_record` can be dereferenced here: without a record `inForm` is true, so this branch
        // implies there is one.
        m_note = new Note(
            "info.circle", NoteStyle::plain,
            {Kit::TextRun{m_record->type, Kit::font(12, QFont::Normal, Kit::Design::mono),
                          std::nullopt},
             Kit::TextRun{
                 QStringLiteral(
                     " records are edited in the Cloudflare dashboard. You can still delete "
                     "this one here."),
                 std::nullopt, std::nullopt}});
        frame->addContent(m_note);
    }
    m_errorNote = new ErrorNote(QString());
    m_errorNote->hide();
    frame->addContent(m_errorNote);

    // A new record has nothing to delete, which is why `apply` tests `m_delete` before using it.
    if (m_record) {
        m_delete = new HLButton(QStringLiteral("Delete"), {}, [this] { askDelete(); });
        frame->addFooter(m_delete);
    }
    frame->addFooterStretch();
    m_cancel = new HLButton(QStringLiteral("Cancel"), {}, [this] { back(); });
    frame->addFooter(m_cancel);
    if (m_formMode) {
        m_primary = new HLButton(m_record ? QStringLiteral("Save") : QStringLiteral("Add record"),
                                 {.primary = true, .disabled = !m_own.form.canSave(false)},
                                 [this] { save(); });
        frame->addFooter(m_primary);
    } else {
        // The path stays empty until `apply` sets it. `look` gives a path under the same condition
        // that creates this link, so `apply` needs no null check for it.
        m_dashboard = makeDashboardLink(QStringLiteral("Open dashboard"), QString());
        frame->addFooter(m_dashboard);
    }
}

void DNSRecordView::buildForm(Screen* frame) {
    m_name = new RecordField(QStringLiteral("Name"), QStringLiteral("@ or subdomain"),
                             m_own.form.name, false);
    m_priority = new RecordField(QStringLiteral("Priority"), QStringLiteral("10"),
                                 m_own.form.priority, false);
    m_content = new RecordField(m_own.form.contentLabel(), m_own.form.placeholder(),
                                m_own.form.content, m_own.form.multiline());
    // The form must be written before `sync`, which works out the hints, the problem text and the
    // state of the primary button from it. The other two fields keep the same order.
    connect(m_name->edit(), &FieldEdit::edited, this, [this](const QString& text) {
        m_own.form.name = text;
        sync();
    });
    connect(m_priority->edit(), &FieldEdit::edited, this, [this](const QString& text) {
        m_own.form.priority = text;
        sync();
    });
    connect(m_content->edit(), &FieldEdit::edited, this, [this](const QString& text) {
        m_own.form.content = text;
        sync();
    });
    // Return in a field (Alt+Return in the multi-line content) presses the primary button.
    for (RecordField* field : {m_name, m_priority, m_content})
        connect(field->edit(), &FieldEdit::submitted, this, &DNSRecordView::save);
    frame->addContent(m_name);
    frame->addContent(m_priority);
    frame->addContent(m_content);

    m_proxyRow = new HLRow(44);
    m_proxyText = new RowText(QStringLiteral("Proxy through Cloudflare"), QString());
    // The switch reads and writes `m_own.form.proxied` through this binding, so `apply` has no
    // value to pass it and only asks it to read again.
    m_switch = new HLSwitch(Kit::Binding<bool>{[this] { return m_own.form.proxied; },
                                               [this](bool on) {
                                                   m_own.form.proxied = on;
                                                   sync();
                                               }},
                            false, QStringLiteral("Proxy through Cloudflare"));
    m_proxyRow->add(m_proxyText, 1);
    m_proxyRow->add(m_switch);

    m_ttlRow = new HLRow(44);
    m_ttlText = new RowText(QStringLiteral("TTL"), QString());
    m_ttlMenu = new MenuButton(RecordForm::ttlLabel(m_own.form.shownTtl()), MenuButton::kFieldBox,
                               QStringLiteral("TTL"), [this](QMenu* menu) {
                                   // The tick follows `shownTtl()`, which the button's own text is
                                   // made from as well, so the two agree.
                                   const qint64 shown = m_own.form.shownTtl();
                                   for (const auto& [seconds, label] : RecordForm::ttls())
                                       Kit::addMenuItem(menu, label, seconds == shown,
                                                        [this, seconds = seconds] {
                                                            m_own.form.ttl = seconds;
                                                            sync();
                                                        });
                               });
    m_ttlRow->add(m_ttlText, 1);
    m_ttlRow->add(m_ttlMenu);

    m_rows = new HLGroup;
    m_rows->add(m_proxyRow);
    m_rows->add(m_ttlRow);
    frame->addContent(m_rows);
}

// A new record always gets the form; an existing one only if its type can be edited here.
bool DNSRecordView::inForm(const std::optional<DNSRecord>& record) {
    return !record || DNSRecord::editableTypes.contains(record->type);
}

// Asks the store and not `m_own`, so the deletion need not have been started by this editor.
// Always false for a new record.
bool DNSRecordView::deleting() const {
    return m_record && store().deletingDNSRecord(zone().id, m_record->id);
}

bool DNSRecordView::busy() const {
    return m_own.busy || deleting();
}

// ---- Showing the form -----------------------------------------------------------------------

void DNSRecordView::sync() {
    apply(look(zone().name, dashboardPath(), m_record, deleting(), m_own));
}

// The fields' texts, the chosen type, the switch and the TTL choice are written only by the
// user: what is written here is worked out from them (labels, hints, rows and buttons), and the
// picker, the switch and the TTL menu follow the form, which only the user changes.
void DNSRecordView::apply(const Look& look) {
    m_header->setTrailing(look.zoneName);
    if (look.dashboardPath)
        m_dashboard->setPath(*look.dashboardPath);
    // The text is rewritten only when it differs. Once the error is cleared the note is hidden
    // with its last message still in it.
    if (look.error && m_errorNote->message() != *look.error)
        m_errorNote->setMessage(*look.error);
    setShown(m_errorNote, look.error.has_value());
    if (m_delete)
        m_delete->setEnabled(look.canDelete);
    // Without a form the picker, the fields and the primary button were never built, so nothing
    // below may run.
    if (!look.form)
        return;

    const FormLook& form = *look.form;
    m_seg->setSelected(form.type);
    m_name->setHint(form.fullName);
    setShown(m_priority, form.priority);
    m_content->setLabel(form.contentLabel);
    m_content->setPlaceholder(form.placeholder);
    m_content->setHint(form.problem);
    m_content->setMultiline(form.multiline);

    setShown(m_proxyRow, form.proxiable);
    m_proxyText->setSubtitle(form.proxyText);
    m_switch->sync(); // its binding reads the same value as `form.proxied`
    m_ttlText->setSubtitle(form.ttlText);
    m_ttlMenu->setValue(form.ttl);
    m_ttlMenu->setEnabled(form.ttlEnabled);

    m_primary->setTitle(form.primary);
    m_primary->setEnabled(form.canSave);
}

// Depends on its arguments alone. Either `dashboardPath` or `form` is filled, never both, and
// `apply` relies on that to know which widgets exist.
DNSRecordView::Look DNSRecordView::look(const QString& zoneName, const QString& zonePath,
                                        const std::optional<DNSRecord>& record, bool deleting,
                                        const Own& own) {
    // A write of this editor and a deletion known to the store count alike: either one turns off
    // Delete and is passed on to `canSave`.
    const bool busy = own.busy || deleting;
    Look look;
    look.zoneName = zoneName;
    look.error = own.error;
    look.canDelete = record && !busy;
    if (!inForm(record)) {
        look.dashboardPath = zonePath + QStringLiteral("/dns/records");
        return look;
    }

    const RecordForm& f = own.form;
    FormLook form;
    form.type = typeIndex(f.type);
    form.fullName = f.fullName(zoneName);
    form.priority = f.type == QLatin1String("MX");
    form.contentLabel = f.contentLabel();
    form.placeholder = f.placeholder();
    form.problem = f.problem();
    form.multiline = f.multiline();
    form.proxiable = f.proxiable();
    form.proxied = f.proxied;
    form.proxyText = f.proxied ? QStringLiteral("Hides the origin address")
                               : QStringLiteral("DNS only, the origin address is public");
    form.ttlText = f.locked() ? QStringLiteral("Proxied records always use Auto")
                              : QStringLiteral("How long resolvers cache the answer");
    form.ttl = RecordForm::ttlLabel(f.shownTtl());
    form.ttlEnabled = !f.locked();
    form.primary = own.busy ? QStringLiteral("Saving…")
                   : record ? QStringLiteral("Save")
                            : QStringLiteral("Add record");
    form.canSave = f.canSave(busy);
    look.form = form;
    return look;
}

// An index outside the list is ignored. Only the type changes, so a priority typed for MX is still
// there after switching to another type and back.
void DNSRecordView::chooseType(int index) {
    if (index < 0 || index >= DNSRecord::editableTypes.size())
        return;
    m_own.form.type = DNSRecord::editableTypes.at(index);
    sync();
}

// ---- Leaving, saving, deleting --------------------------------------------------------------

Route DNSRecordView::ownRoute() const {
    // The route this editor stands for, with no record id while adding. `finish` compares it with
    // the store's route to tell whether the user is still here.
    return route::DNSRecord{zone().id,
                            m_record ? std::optional<QString>(m_record->id) : std::nullopt};
}

// Leaves without saving what was typed. A write already under way is not stopped; its coroutine
// checks the guard before it touches the editor.
void DNSRecordView::back() {
    writableStore().setRoute(route::DNS{zone().id});
}

// Reached from the button and from Return in a field. The second way does not go through the
// button's enabled state, so the conditions are tested again here.
void DNSRecordView::save() {
    if (!m_formMode || !m_own.form.canSave(busy()))
        return; // one write at a time, and only of a valid form
    // The draft is taken before the write starts, so typing while it runs does not change what is
    // sent.
    const AppStore::DNSDraft draft = m_own.form.draft();
    // Set before the coroutine starts, so that a second Return is turned away by `busy()`.
    m_own.busy = true;
    m_own.error.reset();
    sync();
    run(write(guard(this), zone(), m_record ? std::optional<QString>(m_record->id) : std::nullopt,
              draft),
        QStringLiteral("Saving a DNS record"));
}

// Static, with its parameters taken by value: the coroutine can outlive the editor, so it keeps
// its own copies and reaches the view only through `self` once the guard has been tested. An empty
// `recordID` means a new record.
QCoro::Task<> DNSRecordView::write(TaskGuard<DNSRecordView> self, Zone zone,
                                   std::optional<QString> recordID, AppStore::DNSDraft draft) {
    std::optional<QString> failure =
        co_await DNSView::failureOf(self.store->saveDNSRecord(zone, recordID, draft));
    if (!self)
        co_return; // the editor is gone: whatever the user went on to stays
    self->finish(std::move(failure));
}

void DNSRecordView::askDelete() {
    if (!m_record || busy())
        return;
    // The editor can be destroyed while the confirmation is open, so the guard, the record, the
    // zone and the session are all copied first.
    const TaskGuard<DNSRecordView> self = guard(this);
    const DNSRecord record = *m_record;
    const Zone zone = this->zone();
    const qint64 session = store().session();
    if (!DNSView::confirmDelete(seams(), this, record, zone))
        return;
    // The order matters: `busy()` reads members of this object, so `self` must be tested before
    // it. The store is reached through the guard for `stillThere`.
    if (!self || !DNSView::stillThere(*self.store, zone.id, session) || busy())
        return; // the editor, the zone or the token went, or a write began, while it was open
    m_own.busy = true;
    m_own.error.reset();
    sync();
    run(remove(self, zone, record), QStringLiteral("Deleting a DNS record"));
}

// Follows the same steps as `write`: own copies, then the store's call, then the guard before
// `finish`.
QCoro::Task<> DNSRecordView::remove(TaskGuard<DNSRecordView> self, Zone zone, DNSRecord record) {
    std::optional<QString> failure =
        co_await DNSView::failureOf(self.store->deleteDNSRecord(zone, record));
    if (!self)
        co_return;
    self->finish(std::move(failure));
}

// Shared end of saving and deleting; an empty `failure` means success. The route changes only if
// it is still this editor's, so a user who has moved on in the meantime is not pulled back to the
// DNS list.
void DNSRecordView::finish(std::optional<QString> failure) {
    if (!failure && store().route() == ownRoute())
        writableStore().setRoute(route::DNS{zone().id});
    // Cleared on success and failure alike; left set, it would make `save` and `askDelete` refuse
    // every further try. After a failure the form still holds what was typed, so it can be sent
    // again.
    m_own.busy = false;
    m_own.error = std::move(failure);
    sync();
}
