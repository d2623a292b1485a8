#pragma once

// One token save at a time, for a form that saves a token (onboarding, the settings forms).
// A save is running while the form's own save task runs or while the store saves a token
// (`AppStore::savingToken`). The form's Save button and Return in its fields go through the same
// gate, so a second Return while the first save waits for validation does nothing.
//
//     void MyForm::save() {
//         std::optional<SaveGate::Hold> hold = m_gate->begin();
//         if (!hold)
//             return;                                   // a save runs: nothing more
//         run(saveTask(guard(this), m_token->text(), std::move(*hold)), QStringLiteral("Saving a
//         token"));
//     }
//
// The hold ends the form's save when the task drops it, however the task ends, also after the
// form is gone.

#include <QObject>
#include <QPointer>

#include <optional>
#include <utility>

class AppStore;

class SaveGate : public QObject {
    Q_OBJECT
public:
    // Ends the form's save when dropped; moves, never copies.
    class Hold {
    public:
        Hold(Hold&& other) noexcept
            : m_gate(std::exchange(other.m_gate, nullptr)) {}
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        friend class SaveGate;
        explicit Hold(SaveGate* gate)
            : m_gate(gate) {}
        QPointer<SaveGate> m_gate;
    };

    explicit SaveGate(const AppStore* store, QObject* parent = nullptr);

    // A save runs: the form's own, or any save of the store.
    bool busy() const;
    // Begins the form's save; nothing when a save runs already.
    std::optional<Hold> begin();

Q_SIGNALS:
    // The form's own save began or ended (the store's `savingToken` is announced by the store).
    void changed();

private:
    void end();

    QPointer<const AppStore> m_store;
    bool m_running = false;
};
