#pragma once

// Clearing a zone's cache: everything at once, up to 30 URLs, host names or cache tags. The
// screen keeps the chosen mode and the typed lines (one text shared by the three list modes);
// it shows the store's purge progress, the zone's 24-hour cache figures when the store holds
// them, and the two purge preferences (confirm first, notify when done), which it writes only
// when the user flips a switch. A confirmation, when wanted, is a modal alert; the purge itself
// is the store's, and its outcome arrives through the store's purge state.
//
// Showing the screen or choosing a mode clears a finished purge's note, never a running purge:
// the button stays on "Purging…" until the outcome is in.

#include "core/AppStore.h"
#include "screens/ZoneScreen.h"

#include <QStringList>

#include <array>
#include <optional>

class ErrorNote;
class HLButton;
class HLSwitch;
class LinesField;
class Note;
class SectionLabel;
class Seg;
class SubHeader;
class Tile;
namespace Kit {
class TextLine;
}

class PurgeView : public ZoneScreen {
    Q_OBJECT
public:
    PurgeView(ScreenContext context, Zone zone, QWidget* parent = nullptr);

    // The texts of one mode.
    struct Mode {
        QString title;       // the segment
        QString cta;         // the button and the alert's title
        QString label;       // the editor's caption
        QString placeholder; // the editor's placeholder
        QString hint;        // the help note
        AppStore::PurgeKind kind;
    };
    static const std::array<Mode, 4>& modes();
    // Cloudflare's limit of URLs in one request.
    static constexpr int kMaxUrls = 30;
    // How many items the confirmation lists before "… and N more".
    static constexpr int kListedItems = 30;

    // The lines of the input: split at every line break, trimmed of tabs and spaces, empty ones
    // dropped; in input order, duplicates kept.
    static QStringList items(const QString& input);
    // Whether the purge button is enabled.
    static bool canRun(const AppStore::PurgeState& state, bool canPurge, int mode,
                       const QStringList& items);
    // The question asked before a purge of these lines in this mode.
    static Alert confirmation(int mode, const QString& zoneName, const QStringList& lines);

    // The purge button as shown: "Purging…" while a purge runs, else the mode's call to action.
    struct Button {
        QString title;
        bool enabled = false;

        bool operator==(const Button&) const = default;
    };
    static Button button(const AppStore::PurgeState& state, bool canPurge, int mode,
                         const QStringList& items);

    // What the screen shows for the zone, its 24-hour statistics, the store's purge state, the
    // chosen mode and the typed lines.
    struct Look {
        QString zoneName;            // the header's trailing text and the "everything" note's
        std::optional<QString> rate; // the risk tile's texts, with the 24-hour figures
        std::optional<QString> count;
        bool risk = false;           // the risk tile: "everything", with the figures
        std::optional<QString> done; // the finished purge's note
        std::optional<QString> failed;
        Button button;

        bool operator==(const Look&) const = default;
    };
    static Look look(const QString& zoneName, const std::optional<Loadable<ZoneStats>>& stats,
                     const AppStore::PurgeState& state, bool canPurge, int mode,
                     const QStringList& items);

    int mode() const { return m_mode; }
    Seg* modeSwitch() const { return m_seg; }
    LinesField* field() const { return m_field; }
    SectionLabel* fieldLabel() const { return m_fieldLabel; }
    Note* hintNote() const { return m_hint; }
    Note* everythingNote() const { return m_everything; }
    Tile* riskTile() const { return m_risk; }
    Kit::TextLine* riskRate() const { return m_riskRate; }
    Kit::TextLine* riskCount() const { return m_riskCount; }
    HLSwitch* confirmSwitch() const { return m_confirm; }
    HLSwitch* notifySwitch() const { return m_notify; }
    Note* doneNote() const { return m_done; }
    ErrorNote* failedNote() const { return m_failed; }
    Note* lockNote() const { return m_lock; }
    HLButton* cancelButton() const { return m_cancel; }
    HLButton* purgeButton() const { return m_purge; }

    // The purge button's action.
    void runPurge();

protected:
    void sync() override;
    void appeared() override;

private:
    QWidget* makeEditor();
    QWidget* makeSwitches();
    void select(int index);
    void showMode();
    void apply(const Look& look);
    void clearFinished();
    // The store's purge state when it is this zone's, else idle.
    AppStore::PurgeState shownState() const;
    void syncButton();
    void applyButton(const Button& button);
    void leave();

    int m_mode = 0;
    SubHeader* m_header;
    Seg* m_seg;
    Note* m_everything;
    Tile* m_risk;
    Kit::TextLine* m_riskRate;
    Kit::TextLine* m_riskCount;
    QWidget* m_editorBlock;
    SectionLabel* m_fieldLabel = nullptr;
    LinesField* m_field = nullptr;
    Note* m_hint;
    HLSwitch* m_confirm = nullptr;
    HLSwitch* m_notify = nullptr;
    Note* m_done;
    ErrorNote* m_failed;
    Note* m_lock;
    HLButton* m_cancel;
    HLButton* m_purge;
};
