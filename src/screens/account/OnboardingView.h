#pragma once

// The screen shown while no API token is applied: it asks for one token, says where it is kept
// and what it should be allowed, links to the dashboard page that makes tokens, and hands the
// pasted token to the store. When the store has saved and applied it, the root replaces this
// screen by the one of the route; the screen itself never sets a route.

#include "screens/SaveGate.h"
#include "screens/ScreenView.h"

#include <optional>
#include <utility>
#include <vector>

class HLButton;
class TokenField;

namespace Kit {
class TextFlow;
}

class OnboardingView : public ScreenView {
    Q_OBJECT
public:
    explicit OnboardingView(ScreenContext context, QWidget* parent = nullptr);

    // "Your token is saved in the system keyring and only sent to " and the API's host, ".".
    static QString keyringText();
    // The suggested permissions: the permission's wording and its tag ("Read", "Optional").
    static const std::vector<std::pair<QString, QString>>& permissions();

    TokenField* tokenField() const { return m_field; }
    HLButton* saveButton() const { return m_save; }
    // The store's message under the field; hidden while there is none.
    Kit::TextFlow* errorText() const { return m_error; }
    // Why the system keyring gave no token (the store's keyring error); hidden while there is
    // none. Its button reads the active profile's token again.
    QWidget* problemNote() const { return m_keyringNote; }
    Kit::TextFlow* problemText() const { return m_keyringText; }
    HLButton* retryButton() const { return m_retry; }
    // The Save button's title.
    static QString saveTitle();
    const SaveGate* gate() const { return m_gate; }

    // What the screen shows.
    struct Look {
        std::optional<QString> error;   // the store's message under the field
        std::optional<QString> keyring; // why the keyring gave no token: the warning note
        bool retry = false;             // "Try Again" shown: there is a stored token to read
        bool retryEnabled = false;      // and no read runs
        QString saveTitle;              // `saveTitle()`, or "Checking…" while a save runs
        bool saveEnabled = false;       // something typed and no save running

        bool operator==(const Look&) const = default;
    };
    // `stored`: a profile is active (its token can be read again); `loading`: the store reads
    // or refreshes; `saving`: a token save runs (the gate); `typed`: the field holds text.
    static Look look(const std::optional<QString>& tokenError,
                     const std::optional<QString>& keyringError, bool stored, bool loading,
                     bool saving, bool typed);

protected:
    void sync() override;
    void appeared() override;

private:
    QWidget* makeKeyringNote();
    QWidget* makeTokenSection();
    QWidget* makePermissions();
    // Starts a save unless one runs (the Save button and Return in the field).
    void save();
    static QCoro::Task<> saveTask(TaskGuard<OnboardingView> self, QString token,
                                  SaveGate::Hold hold);
    void apply(const Look& look);

    TokenField* m_field = nullptr;
    Kit::TextFlow* m_error = nullptr;
    QWidget* m_keyringNote = nullptr;
    Kit::TextFlow* m_keyringText = nullptr;
    HLButton* m_retry = nullptr;
    HLButton* m_save = nullptr;
    SaveGate* m_gate = nullptr;
};
