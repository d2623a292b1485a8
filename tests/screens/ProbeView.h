#pragma once

// A screen for the root's tests: it has a line edit to type into, counts its syncs and
// appearances, and runs hooks a test gives it when it is built, synced or shown.

#include "screens/RootView.h"
#include "screens/ScreenView.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>

class DashboardLink;
class UpdatedText;

class ProbeView : public ScreenView {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(ProbeView&)> built;
        std::function<void(ProbeView&)> synced;
        std::function<void(ProbeView&)> appeared;
        std::function<void(ProbeView&)> clicked;
    };

    ProbeView(ScreenContext context, const Hooks& hooks);

    QLineEdit* edit() const { return m_edit; }
    QPushButton* button() const { return m_button; }
    UpdatedText* updated() const { return m_updated; }
    DashboardLink* link() const { return m_link; }
    int syncs() const { return m_syncs; }
    int appearances() const { return m_appearances; }
    // What the store's error held at the last sync.
    const std::optional<QString>& seenError() const { return m_seenError; }

    // The protected parts of the base, for the tests.
    using ScreenView::ask;
    using ScreenView::run;
    using ScreenView::startKeyed;
    using ScreenView::store;
    using ScreenView::writableStore;
    static TaskGuard<ProbeView> guardOf(ProbeView* view) { return guard(view); }

protected:
    void sync() override;
    void appeared() override;

private:
    Hooks m_hooks;
    QLineEdit* m_edit;
    QPushButton* m_button;
    UpdatedText* m_updated;
    DashboardLink* m_link;
    int m_syncs = 0;
    int m_appearances = 0;
    std::optional<QString> m_seenError;
};

// A factory that puts a probe, made with `hooks`, under the key of the domain list.
RootView::Factory probeFactory(const ProbeView::Hooks* hooks);
