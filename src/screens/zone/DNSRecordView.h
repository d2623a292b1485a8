#pragma once

// The DNS record editor: adds a record to a zone, or changes or deletes one. The root keeps one
// editor per record id ("new" for a new record); everything typed lives in the editor until a
// save or a delete hands it to the store.
//
// A new record, or one of a type the editor handles, shows the form: the type picker in the tabs
// slot, name, priority (MX), content, and the proxy and TTL rows. A record of another type shows
// a note that points to the dashboard, and can only be deleted here. The form's state and its
// rules are a `RecordForm`; the widgets show them and are written only by the user.
//
// A save or delete that ends after the user left the editor (Back, Cancel, another screen)
// changes no route: the list or another editor the user went on to keeps what they see and type.
// While a delete of the record runs, started here or from the list, the editor neither saves
// nor deletes it.

#include "screens/ZoneScreen.h"
#include "screens/zone/RecordForm.h"

#include <optional>

class DashboardLink;
class ErrorNote;
class HLButton;
class HLGroup;
class HLRow;
class HLSwitch;
class MenuButton;
class Note;
class RecordField;
class RowText;
class Seg;
class SubHeader;

class DNSRecordView : public ZoneScreen {
    Q_OBJECT
public:
    // No record: the form for a new record.
    DNSRecordView(ScreenContext context, Zone zone, std::optional<DNSRecord> record,
                  QWidget* parent = nullptr);

    // Whether a record is edited in the form (a new record, or one of an editable type); else
    // the note shows.
    static bool inForm(const std::optional<DNSRecord>& record);

    // What the editor keeps of its own: the form's input, whether a save or delete of its own
    // runs, and the last one's failure.
    struct Own {
        RecordForm form;
        bool busy = false;
        std::optional<QString> error;
    };

    // The form's parts as shown around what the user typed and chose.
    struct FormLook {
        int type = 0;          // the picker's segment
        QString fullName;      // the name's hint
        bool priority = false; // the priority field (MX)
        QString contentLabel;  // the content's caption, placeholder and hint
        QString placeholder;
        std::optional<QString> problem;
        bool multiline = false;
        bool proxiable = false;  // the proxy row
        bool proxied = false;    // the switch (its binding reads the form)
        QString proxyText;       // the proxy row's subtitle
        QString ttlText;         // the TTL row's subtitle
        QString ttl;             // the TTL menu's value
        bool ttlEnabled = false; // off while a proxied record locks it to Auto
        QString primary;         // "Add record", "Save" or "Saving…"
        bool canSave = false;

        bool operator==(const FormLook&) const = default;
    };

    // What the editor shows for the zone (its name and dashboard path), the record it edits
    // (none: a new one), whether a delete of that record runs (started here or from the list)
    // and its own state.
    struct Look {
        QString zoneName;                     // the header's trailing text
        std::optional<QString> dashboardPath; // the note's "Open dashboard"
        std::optional<QString> error;
        bool canDelete = false;       // "Delete", for an existing record
        std::optional<FormLook> form; // none: the note

        bool operator==(const Look&) const = default;
    };
    static Look look(const QString& zoneName, const QString& zonePath,
                     const std::optional<DNSRecord>& record, bool deleting, const Own& own);

    const std::optional<DNSRecord>& record() const { return m_record; }
    // The form is shown (a new record, or a record of an editable type); else the note.
    bool formMode() const { return m_formMode; }
    const RecordForm& form() const { return m_own.form; }
    // A save or delete of this editor runs, or a delete of its record started elsewhere.
    bool busy() const;
    const std::optional<QString>& error() const { return m_own.error; }

    // The primary button's action, and the Delete button's.
    void save();
    void askDelete();

    // ---- For tests ------------------------------------------------------------------------------
    SubHeader* header() const { return m_header; }
    Seg* typePicker() const { return m_seg; }
    RecordField* nameField() const { return m_name; }
    RecordField* priorityField() const { return m_priority; }
    RecordField* contentField() const { return m_content; }
    HLRow* proxyRow() const { return m_proxyRow; }
    RowText* proxyText() const { return m_proxyText; }
    HLSwitch* proxySwitch() const { return m_switch; }
    RowText* ttlText() const { return m_ttlText; }
    MenuButton* ttlMenu() const { return m_ttlMenu; }
    Note* note() const { return m_note; }
    ErrorNote* errorNote() const { return m_errorNote; }
    HLButton* deleteButton() const { return m_delete; }
    HLButton* cancelButton() const { return m_cancel; }
    HLButton* primaryButton() const { return m_primary; }
    DashboardLink* dashboardLink() const { return m_dashboard; }

protected:
    void sync() override;

private:
    void buildForm(Screen* frame);
    // A delete of the record runs, started here or from the list.
    bool deleting() const;
    void apply(const Look& look);
    void chooseType(int index);
    void back();
    // The route that shows this editor.
    Route ownRoute() const;
    // After a save or delete ended: back to the list when it succeeded and the editor is still
    // what the route shows.
    void finish(std::optional<QString> failure);

    static QCoro::Task<> write(TaskGuard<DNSRecordView> self, Zone zone,
                               std::optional<QString> recordID, AppStore::DNSDraft draft);
    static QCoro::Task<> remove(TaskGuard<DNSRecordView> self, Zone zone, DNSRecord record);

    std::optional<DNSRecord> m_record;
    bool m_formMode;
    Own m_own;

    SubHeader* m_header;
    Seg* m_seg = nullptr;
    RecordField* m_name = nullptr;
    RecordField* m_priority = nullptr;
    RecordField* m_content = nullptr;
    HLGroup* m_rows = nullptr;
    HLRow* m_proxyRow = nullptr;
    RowText* m_proxyText = nullptr;
    HLSwitch* m_switch = nullptr;
    HLRow* m_ttlRow = nullptr;
    RowText* m_ttlText = nullptr;
    MenuButton* m_ttlMenu = nullptr;
    Note* m_note = nullptr;
    ErrorNote* m_errorNote;
    HLButton* m_delete = nullptr;
    HLButton* m_cancel;
    HLButton* m_primary = nullptr;
    DashboardLink* m_dashboard = nullptr;
};
