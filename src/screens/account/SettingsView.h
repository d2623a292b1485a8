#pragma once

// Settings: the token profiles (switch, add, replace, rename, remove), what the active token may
// do, the refresh interval, updates, the general switches and sign-out.
//
// The screen keeps only which token form is open and that form's inputs; every change goes
// through the store. Its parts are built once and synced: the profile rows follow the store's
// list, and an open form keeps what the user typed through every store change.
//
// The implementation is split by area: the frame, the add request, the probe and sign-out
// (SettingsView.cpp), what the screen shows as values (SettingsLook.cpp), the token section with
// its rows and forms (SettingsTokens.cpp), and the permissions, refresh, updates and general
// sections (SettingsSections.cpp).

#include "screens/SaveGate.h"
#include "screens/ScreenView.h"
#include "screens/account/SettingsParts.h"

#include <array>
#include <optional>
#include <vector>

class ErrorNote;
class HLButton;
class HLGroup;
class HLSlider;
class HLSwitch;
class SectionLabel;

class SettingsView : public ScreenView {
    Q_OBJECT
public:
    explicit SettingsView(ScreenContext context, QWidget* parent = nullptr);

    // Which token form is open: the new-token form under the list, or the replace-token or
    // rename form in place of a profile's row.
    struct Editing {
        enum class Kind { add, replace, rename };
        Kind kind = Kind::add;
        QString id; // the profile's, for replace and rename

        bool operator==(const Editing&) const = default;
    };

    // ---- What the screen shows (see ScreenView.h) ---------------------------------------------

    // The open form's inputs: which form, what its fields hold, whether a token save runs.
    struct Draft {
        Editing editing;
        QString name;  // the name field's text (empty without one)
        QString token; // the token field's text (empty without one)
        bool saving = false;
    };
    // The open form as shown.
    struct FormLook {
        std::optional<QString> error; // the store's message under the fields
        bool saving = false;          // "Checking…" in place of "Save"
        bool saveEnabled = false;
        std::optional<QString> placeholder; // the replace form's token field, naming its profile

        bool operator==(const FormLook&) const = default;
    };
    // The token section: its caption line, one row per profile in the store's order, the form.
    struct TokensLook {
        QString caption; // "API TOKEN", or "API TOKENS" from two profiles on
        QString status;  // `statusText`
        QColor statusColor;
        std::vector<ProfileRow::Look> rows;
        std::optional<FormLook> form; // while a form is open

        bool operator==(const TokensLook&) const = default;
    };
    // The updater as the screen reads it.
    struct UpdaterState {
        QString version;
        bool enabled = false; // updates run in this build
        bool canCheck = false;
        bool automatic = false;
    };
    struct UpdatesLook {
        QString version;          // "v" and the version, the section label's right text
        QString autoCheck;        // the automatic check's subtitle
        bool autoEnabled = false; // its switch can be changed
        bool automatic = false;   // its switch's state (the switch reads its binding)
        bool canCheck = false;    // the Check button is enabled

        bool operator==(const UpdatesLook&) const = default;
    };
    struct Look {
        TokensLook tokens;
        std::vector<PermissionRow::Look> permissions; // one per capability, in the store's order
        QString interval;                             // `intervalText`
        int slider = 0;                               // the interval, within the slider's range
        UpdatesLook updates;
        // The general switches' states, in their order (each switch reads its binding).
        std::array<bool, 4> general{};
        QString signOut; // "Sign out", or "Remove all" from two profiles on

        bool operator==(const Look&) const = default;
    };
    // `busy`: the store probes the token's rights or refreshes; `draft`: the open form's inputs.
    static Look look(const Prefs& prefs, std::optional<bool> tokenValid,
                     const std::optional<QString>& tokenError, const std::vector<Capability>& caps,
                     bool busy, const UpdaterState& updater, const std::optional<Draft>& draft);
    static std::optional<FormLook> formLook(const std::optional<Draft>& draft,
                                            const std::vector<TokenProfile>& profiles,
                                            const std::optional<QString>& tokenError);
    // Whether the form's inputs can be saved: a name with more than blanks to rename, else a
    // token (not trimmed: the store trims it and says so when nothing is left).
    static bool canSave(const Draft& draft);

    // "Checking", "Valid" or "Invalid".
    static QString statusText(std::optional<bool> tokenValid);
    // "every minute", or "every " and the minutes and " min".
    static QString intervalText(qint64 minutes);
    // The message shown when a token stayed in the keyring after a removal, with why.
    static QString removalFailedText(const QString& why = {});
    // The question the footer's sign-out button asks, for that many profiles.
    static Alert signOutAlert(std::size_t profiles);

    // ---- What the controls do (tests run them as the user would) ---------------------------

    void openForm(Editing editing);
    // "Cancel": closes the form and clears the store's message.
    void cancel();
    // "Save" and Return in a field.
    void save();
    // The row menu's "Remove".
    void removeProfile(const QString& id);
    // The footer's "Sign out" / "Remove all": asks, then removes every token.
    void signOutAsked();
    // Back and "Done": where settings were opened from.
    void goBack();

    // ---- What is shown ----------------------------------------------------------------------

    const std::optional<Editing>& editing() const { return m_editing; }
    // Whether the open form can be saved.
    bool canSave() const;
    TokenForm* form() const { return m_form; }
    std::vector<ProfileRow*> profileRows() const;
    ProfileRow* profileRow(const QString& id) const;
    CaptionLine* tokenCaption() const { return m_tokenCaption; }
    QWidget* addLine() const { return m_addLine; }
    ErrorNote* removalNote() const { return m_removalNote; }
    Kit::TextFlow* keyringNote() const { return m_keyringNote; }
    const std::vector<PermissionRow*>& permissionRows() const { return m_permissions; }
    CaptionLine* refreshCaption() const { return m_refreshCaption; }
    HLSlider* slider() const { return m_slider; }
    SectionLabel* updatesLabel() const { return m_updatesLabel; }
    RowText* autoCheckText() const { return m_autoCheckText; }
    HLSwitch* autoCheckSwitch() const { return m_autoCheck; }
    HLButton* checkButton() const { return m_check; }
    // The switches of the general section, in their order.
    const std::vector<HLSwitch*>& generalSwitches() const { return m_general; }
    HLButton* signOutButton() const { return m_signOut; }
    HLButton* doneButton() const { return m_done; }

protected:
    void sync() override;
    void appeared() override;

private:
    // Frame and requests.
    void apply(const Look& look);
    UpdaterState updaterState() const;
    QString probeKey() const;
    void startProbe();
    void queueAddRequest();
    void takeAddRequest();
    static QCoro::Task<> signOutTask(TaskGuard<SettingsView> self);

    // Token section.
    QWidget* buildTokenSection();
    void applyTokens(const TokensLook& look);
    void applyRows(const std::vector<ProfileRow::Look>& rows);
    void applyForm(const std::optional<FormLook>& look);
    // The open form's inputs; none while no form is open.
    std::optional<Draft> draft() const;
    // Shows the form again after its inputs or the gate changed.
    void syncForm();
    void rebuildRows(const std::vector<ProfileRow::Look>& rows);
    ProfileRow* makeRow(const QString& id);
    // "Paste new token for " and the profile's label.
    static QString replacePlaceholder(const TokenProfile& profile);
    void openRowMenu(const QString& id, QWidget* from);
    // Closes the open form without touching the store.
    void closeForm();
    void showRemovalFailed(bool failed);
    static QCoro::Task<> saveTask(TaskGuard<SettingsView> self, QString token, QString name,
                                  std::optional<QString> replacing, int formSerial,
                                  SaveGate::Hold hold);
    static QCoro::Task<> removeTask(TaskGuard<SettingsView> self, QString id);

    // Other sections.
    QWidget* buildPermissions();
    QWidget* buildRefresh();
    QWidget* buildUpdates();
    QWidget* buildGeneral();
    void applySections(const Look& look);
    HLRow* toggleRow(const QString& title, const QString& subtitle, HLSwitch* toggle,
                     RowText** text = nullptr);
    HLSwitch* preferenceSwitch(const QString& title, bool Prefs::*field);

    // Token section.
    CaptionLine* m_tokenCaption = nullptr;
    HLGroup* m_profiles = nullptr;
    std::vector<ProfileRow*> m_rows;
    QWidget* m_removalBox = nullptr;
    ErrorNote* m_removalNote = nullptr;
    QWidget* m_addSlot = nullptr;
    QWidget* m_addLine = nullptr;
    Kit::TextFlow* m_keyringNote = nullptr;

    // The open form, where it lies (in the group for replace and rename), and how many times
    // a form was opened or closed: a save that ends closes its form only while it is still open.
    std::optional<Editing> m_editing;
    QPointer<TokenForm> m_form;
    QPointer<QWidget> m_formHost;
    int m_formSerial = 0;
    SaveGate* m_gate;        // one token save at a time: this screen's or anyone's
    bool m_removing = false; // a removal this screen started is running
    bool m_addQueued = false;
    // Moves on with every probe started: a probe goes on only while it is the latest one and the
    // screen is on screen.
    quint64 m_probeSerial = 0;

    // Other sections.
    std::vector<PermissionRow*> m_permissions;
    CaptionLine* m_refreshCaption = nullptr;
    HLSlider* m_slider = nullptr;
    SectionLabel* m_updatesLabel = nullptr;
    RowText* m_autoCheckText = nullptr;
    HLSwitch* m_autoCheck = nullptr;
    HLButton* m_check = nullptr;
    std::vector<HLSwitch*> m_general;
    HLButton* m_signOut = nullptr;
    HLButton* m_done = nullptr;
};
