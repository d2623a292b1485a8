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

template <class W> void setShown(W* widget, bool visible) {
    if (widget->isHidden() == visible)
        widget->setVisible(visible);
}

int typeIndex(const QString& type) {
    const qsizetype index = DNSRecord::editableTypes.indexOf(type);
    return index < 0 ? 0 : int(index);
}

} // namespace

DNSRecordView::DNSRecordView(ScreenContext context, Zone zone, std::optional<DNSRecord> record,
                             QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent)
    , m_record(std::move(record))
    , m_formMode(!m_record || DNSRecord::editableTypes.contains(m_record->type))
    , m_form(RecordForm::initial(this->zone(), m_record)) {
    m_header = new SubHeader(m_record ? QStringLiteral("Edit ") : QStringLiteral("Add "),
                             QStringLiteral("record"), this->zone().name, true, [this] { back(); });
    QWidget* tabs = nullptr;
    if (m_formMode) {
        m_seg = new Seg(DNSRecord::editableTypes, typeIndex(m_form.type), false,
                        [this](int i) { chooseType(i); });
        tabs = Kit::tabsSlot(m_seg);
    }
    Screen* frame = setScaffold(m_header, tabs);

    if (m_formMode) {
        buildForm(frame);
    } else {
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

    if (m_record) {
        m_delete = new HLButton(QStringLiteral("Delete"), {}, [this] { askDelete(); });
        frame->addFooter(m_delete);
    }
    frame->addFooterStretch();
    m_cancel = new HLButton(QStringLiteral("Cancel"), {}, [this] { back(); });
    frame->addFooter(m_cancel);
    if (m_formMode) {
        m_primary =
            new HLButton(m_record ? QStringLiteral("Save") : QStringLiteral("Add record"),
                         {.primary = true, .disabled = !m_form.canSave(false)}, [this] { save(); });
        frame->addFooter(m_primary);
    } else {
        m_dashboard = makeDashboardLink(QStringLiteral("Open dashboard"), QString());
        frame->addFooter(m_dashboard);
    }
    render();
}

void DNSRecordView::buildForm(Screen* frame) {
    m_name = new RecordField(QStringLiteral("Name"), QStringLiteral("@ or subdomain"), m_form.name,
                             false);
    m_priority =
        new RecordField(QStringLiteral("Priority"), QStringLiteral("10"), m_form.priority, false);
    m_content = new RecordField(m_form.contentLabel(), m_form.placeholder(), m_form.content,
                                m_form.multiline());
    connect(m_name->edit(), &FieldEdit::edited, this, [this](const QString& text) {
        m_form.name = text;
        render();
    });
    connect(m_priority->edit(), &FieldEdit::edited, this, [this](const QString& text) {
        m_form.priority = text;
        render();
    });
    connect(m_content->edit(), &FieldEdit::edited, this, [this](const QString& text) {
        m_form.content = text;
        render();
    });
    // Return in a field (Alt+Return in the multi-line content) presses the primary button.
    for (RecordField* field : {m_name, m_priority, m_content})
        connect(field->edit(), &FieldEdit::submitted, this, &DNSRecordView::save);
    frame->addContent(m_name);
    frame->addContent(m_priority);
    frame->addContent(m_content);

    m_proxyRow = new HLRow(44);
    m_proxyText = new RowText(QStringLiteral("Proxy through Cloudflare"), QString());
    m_switch = new HLSwitch(Kit::Binding<bool>{[this] { return m_form.proxied; },
                                               [this](bool on) {
                                                   m_form.proxied = on;
                                                   render();
                                               }},
                            false, QStringLiteral("Proxy through Cloudflare"));
    m_proxyRow->add(m_proxyText, 1);
    m_proxyRow->add(m_switch);

    m_ttlRow = new HLRow(44);
    m_ttlText = new RowText(QStringLiteral("TTL"), QString());
    m_ttlMenu = new MenuButton(RecordForm::ttlLabel(m_form.shownTtl()), MenuButton::kFieldBox,
                               QStringLiteral("TTL"), [this](QMenu* menu) {
                                   const qint64 shown = m_form.shownTtl();
                                   for (const auto& [seconds, label] : RecordForm::ttls())
                                       Kit::addMenuItem(menu, label, seconds == shown,
                                                        [this, seconds = seconds] {
                                                            m_form.ttl = seconds;
                                                            render();
                                                        });
                               });
    m_ttlRow->add(m_ttlText, 1);
    m_ttlRow->add(m_ttlMenu);

    m_rows = new HLGroup;
    m_rows->add(m_proxyRow);
    m_rows->add(m_ttlRow);
    frame->addContent(m_rows);
}

bool DNSRecordView::busy() const {
    return m_busy || (m_record && store().deletingDNSRecord(zone().id, m_record->id));
}

// ---- Showing the form -----------------------------------------------------------------------

void DNSRecordView::sync() {
    m_header->setTrailing(zone().name);
    render();
}

// What the form shows, worked out from its state: labels, hints, rows and buttons. The fields'
// texts, the chosen type, the switch and the TTL choice are written only by the user.
void DNSRecordView::render() {
    if (m_dashboard) {
        QString account;
        if (zone().account)
            account = zone().account->id;
        else if (const std::optional<Account> selected = store().account())
            account = selected->id;
        m_dashboard->setPath(account + QLatin1Char('/') + zone().name +
                             QStringLiteral("/dns/records"));
    }
    if (m_errorNote) {
        if (m_error && m_errorNote->message() != *m_error)
            m_errorNote->setMessage(*m_error);
        setShown(m_errorNote, m_error.has_value());
    }
    const bool busy = this->busy();
    if (m_delete)
        m_delete->setEnabled(!busy);
    if (!m_formMode)
        return;

    m_seg->setSelected(typeIndex(m_form.type));
    m_name->setHint(m_form.fullName(zone().name));
    setShown(m_priority, m_form.type == QLatin1String("MX"));
    m_content->setLabel(m_form.contentLabel());
    m_content->setPlaceholder(m_form.placeholder());
    m_content->setHint(m_form.problem());
    m_content->setMultiline(m_form.multiline());

    setShown(m_proxyRow, m_form.proxiable());
    m_proxyText->setSubtitle(m_form.proxied
                                 ? QStringLiteral("Hides the origin address")
                                 : QStringLiteral("DNS only, the origin address is public"));
    m_switch->sync();
    const bool locked = m_form.locked();
    m_ttlText->setSubtitle(locked ? QStringLiteral("Proxied records always use Auto")
                                  : QStringLiteral("How long resolvers cache the answer"));
    m_ttlMenu->setValue(RecordForm::ttlLabel(m_form.shownTtl()));
    m_ttlMenu->setEnabled(!locked);

    m_primary->setTitle(m_busy     ? QStringLiteral("Saving…")
                        : m_record ? QStringLiteral("Save")
                                   : QStringLiteral("Add record"));
    m_primary->setEnabled(m_form.canSave(busy));
}

void DNSRecordView::chooseType(int index) {
    if (index < 0 || index >= DNSRecord::editableTypes.size())
        return;
    m_form.type = DNSRecord::editableTypes.at(index);
    render();
}

// ---- Leaving, saving, deleting --------------------------------------------------------------

Route DNSRecordView::ownRoute() const {
    return route::DNSRecord{zone().id,
                            m_record ? std::optional<QString>(m_record->id) : std::nullopt};
}

void DNSRecordView::back() {
    writableStore().setRoute(route::DNS{zone().id});
}

void DNSRecordView::save() {
    if (!m_formMode || !m_form.canSave(busy()))
        return; // one write at a time, and only of a valid form
    const AppStore::DNSDraft draft = m_form.draft();
    m_busy = true;
    m_error.reset();
    render();
    run(write(guard(this), zone(), m_record ? std::optional<QString>(m_record->id) : std::nullopt,
              draft),
        QStringLiteral("Saving a DNS record"));
}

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
    const TaskGuard<DNSRecordView> self = guard(this);
    const DNSRecord record = *m_record;
    const Zone zone = this->zone();
    const qint64 session = store().session();
    if (!DNSView::confirmDelete(seams(), this, record, zone))
        return;
    if (!self || !DNSView::stillThere(*self.store, zone.id, session) || busy())
        return; // the editor, the zone or the token went, or a write began, while it was open
    m_busy = true;
    m_error.reset();
    render();
    run(remove(self, zone, record), QStringLiteral("Deleting a DNS record"));
}

QCoro::Task<> DNSRecordView::remove(TaskGuard<DNSRecordView> self, Zone zone, DNSRecord record) {
    std::optional<QString> failure =
        co_await DNSView::failureOf(self.store->deleteDNSRecord(zone, record));
    if (!self)
        co_return;
    self->finish(std::move(failure));
}

void DNSRecordView::finish(std::optional<QString> failure) {
    if (!failure && store().route() == ownRoute())
        writableStore().setRoute(route::DNS{zone().id});
    m_busy = false;
    m_error = std::move(failure);
    render();
}
