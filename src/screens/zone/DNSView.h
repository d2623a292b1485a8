#pragma once

// A zone's DNS records: narrowed by type and by a search, copied with a click or from a row's
// menu, opened in the record editor when the token may edit them, deleted after a confirmation;
// and the zone file exported. The records, whether the token may edit them and the unproxied
// warning's preference and the deletes under way come from the store; the search, the type
// filter, the row that shows "Copied", the last delete's failure and the export under way are
// the screen's own.
//
// Shown, it loads the zone's records (unless the store holds them) and then asks the store
// whether the token may edit them.

#include "core/AppStore.h"
#include "kit/PaintedList.h"
#include "screens/ZoneScreen.h"
#include "screens/zone/DNSRules.h"

#include <optional>
#include <vector>

class ErrorNote;
class HLButton;
class IconButton;
class MenuButton;
class Note;
class SearchField;
class FooterNote;
struct Alert;

namespace Kit {
class PaintedList;
class TextLine;
} // namespace Kit

class DNSView : public ZoneScreen {
    Q_OBJECT
public:
    // How long a row shows "Copied".
    static constexpr int kCopiedMs = 1200;

    DNSView(ScreenContext context, Zone zone, QWidget* parent = nullptr);

    // The one confirmation of a record's deletion (the list's and the editor's): true when the
    // user chose "Delete". It runs modally: the caller takes what it acts on before, and after
    // it returns checks with `stillThere` that the screen and the zone are.
    static Alert deleteAlert(const DNSRecord& record);
    static bool confirmDelete(const Seams& seams, QWidget* over, const DNSRecord& record,
                              const Zone& zone);
    // The zone is still in the store, for the token that was applied when the question was asked.
    static bool stillThere(const AppStore& store, const QString& zoneID, qint64 session);
    // Awaits a store operation (a save or a delete); the readable message of its failure, if any.
    static QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> operation);

    // What the screen keeps of its own: the search, the type filter, the row that shows
    // "Copied", the last delete's failure and whether an export runs.
    struct Own {
        QString query;
        QString type = dnsrules::allTypes();
        std::optional<QString> copied;
        std::optional<QString> deleteError;
        bool exporting = false;
    };

    // What the screen shows for the zone's entry in the store's DNS lists (none before the
    // first load), whether the token may edit it, the unproxied warning's preference and the
    // screen's own state.
    struct Look {
        QString placeholder;              // the search's
        QString type;                     // the type menu's
        bool canAdd = false;              // "Add record"
        std::optional<QString> loadError; // the records failed to load
        std::optional<QString> status;    // "Loading records…", "No matching records."
        std::vector<Kit::ListRow> rows;
        std::optional<QString> warning; // the unproxied records' warning
        std::optional<QString> deleteError;
        dnsrules::Editing editing = dnsrules::Editing::undetermined; // which hint
        QString footer;
        bool canExport = true;

        bool operator==(const Look&) const = default;
    };
    static Look look(const Zone& zone, const Loadable<AppStore::DNSList>* entry,
                     dnsrules::Editing editing, bool warnUnproxied, const Own& own);

    // ---- For tests ------------------------------------------------------------------------------
    SearchField* search() const { return m_search; }
    MenuButton* typeMenu() const { return m_typeMenu; }
    IconButton* addButton() const { return m_add; }
    ErrorNote* loadError() const { return m_loadError; }
    Kit::TextLine* status() const { return m_status; }
    Kit::PaintedList* list() const { return m_list; }
    Note* warning() const { return m_warning; }
    ErrorNote* deleteError() const { return m_deleteError; }
    // The hint shown now: "pencil", "lock" (read-only) or "undetermined".
    Note* hint() const;
    FooterNote* footerNote() const { return m_footer; }
    HLButton* exportButton() const { return m_export; }
    const QString& type() const { return m_own.type; }
    // Runs a row's click, or its context menu at a point (through the seams), by record id.
    void clickRow(const QString& id);
    void openRowMenu(const QString& id, const QPoint& at = {});

protected:
    void sync() override;
    void appeared() override;

private:
    // The zone's loaded records, or none.
    const std::vector<DNSRecord>* records() const;
    std::optional<DNSRecord> recordWithID(const QString& id) const;
    dnsrules::Editing editing() const;

    void apply(Look look);
    void chooseType(const QString& type);
    void copy(const DNSRecord& record);
    void flash(const QString& id);
    void askDelete(const DNSRecord& record);
    void startDelete(const DNSRecord& record);
    void startExport();

    static QCoro::Task<> load(TaskGuard<DNSView> self, QString zoneID);
    static QCoro::Task<> remove(TaskGuard<DNSView> self, Zone zone, DNSRecord record);
    static QCoro::Task<> exportFile(TaskGuard<DNSView> self, Zone zone);

    Own m_own;

    SearchField* m_search;
    MenuButton* m_typeMenu;
    IconButton* m_add;
    ErrorNote* m_loadError;
    QWidget* m_statusRow;
    Kit::TextLine* m_status;
    Kit::PaintedList* m_list;
    Note* m_warning;
    ErrorNote* m_deleteError;
    Note* m_hintEditable;
    Note* m_hintReadOnly;
    Note* m_hintUndetermined;
    FooterNote* m_footer;
    HLButton* m_export;
};
