#pragma once

// The one view the popover shows: the start screen until the store knows whether a token is
// applied, the onboarding screen while none is, otherwise the screen the store's route names
// (Resolve.h). It is the only listener of the store: after any
// number of changes in one turn of the event loop it runs one pass, which resolves the route to
// a screen key and either syncs the current screen (same key) or builds the new screen,
// installs it, then hides and deletes the old one. A route that does not resolve shows its
// fallback screen, and the route is reset a turn later, only while the route is still that one,
// still unresolved and a token is applied.
//
// It is 380 × 604 in the light palette of `HL`, whatever the desktop's theme.

#include "screens/Resolve.h"
#include "screens/ScreenView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class AppStore;
class Updater;

class RootView : public QWidget {
    Q_OBJECT
    friend struct RootModalScope;

public:
    // Makes the screen for a resolution. Tests pass their own to put a screen of theirs under a
    // key; `makeScreen` is the program's table.
    using Factory = std::function<ScreenView*(const Resolution&, const ScreenContext&)>;
    static ScreenView* makeScreen(const Resolution& resolution, const ScreenContext& context);

    // The store and the updater must outlive the root.
    RootView(AppStore& store, Updater& updater, Seams seams, QWidget* parent = nullptr,
             Factory factory = makeScreen);
    ~RootView() override;

    ScreenView* screen() const { return m_screen; }
    const ScreenKey& key() const { return m_key; }
    // Runs the pass that store changes scheduled, now (tests, the screenshot mode).
    void flush();
    // A dialog or menu of a screen is open.
    bool modalOpen() const { return m_modal > 0; }
    // How many screens were built; tests count rebuilds with it.
    int built() const { return m_built; }

public Q_SLOTS:
    // The popover was shown: the current screen comes on screen again.
    void popoverShown();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void storeChanged();
    void schedule();
    void pass();
    void syncScreen();
    void install(const Resolution& resolution);
    void retire(ScreenView* screen);
    void releaseRetired();
    void queueReset();
    std::shared_ptr<const Seams> guardSeams(Seams seams);

    QPointer<AppStore> m_store;
    Updater& m_updater;
    Factory m_factory;
    ScreenContext m_context;
    QPointer<ScreenView> m_screen;
    ScreenKey m_key;
    std::vector<QPointer<ScreenView>> m_retired; // replaced while a dialog was open
    bool m_scheduled = false;
    bool m_inPass = false;
    bool m_inSync = false;
    bool m_wroteInSync = false;
    int m_modal = 0;
    int m_built = 0;
};
