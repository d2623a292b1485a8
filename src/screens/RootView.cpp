/*
 * Folds the change signals of the store and the updater into one queued pass, which compares the
 * resolved key with the installed one and refreshes or replaces the screen. Dialogs and menus run
 * nested event loops, so a pass can start inside a screen's own handler. The flags keep passes
 * from nesting, and the modal count decides when a replaced screen may be deleted.
 */
#include "screens/RootView.h"

#include "core/AppStore.h"
#include "core/Updater.h"
#include "kit/Screen.h"
#include "screens/ZoneScreen.h"

#include <QDebug>
#include <QTimer>

// Counts a dialog or menu of a screen as open while it runs; a screen replaced meanwhile is
// deleted only once none is open, so the handler that opened it can return through it.
struct RootModalScope {
    explicit RootModalScope(QPointer<RootView> root)
        : m_root(std::move(root)) {
        // The root may be destroyed while the dialog runs; the guarded pointer is then null and
        // the destructor leaves the count alone.
        if (m_root)
            ++m_root->m_modal;
    }
    ~RootModalScope() {
        // With a menu open over a dialog the count is 2: closing the menu leaves 1 and releases
        // nothing, closing the dialog reaches 0 and does.
        if (m_root && --m_root->m_modal == 0)
            m_root->releaseRetired();
    }
    RootModalScope(const RootModalScope&) = delete;
    RootModalScope& operator=(const RootModalScope&) = delete;

private:
    QPointer<RootView> m_root;
};

RootView::RootView(AppStore& store, Updater& updater, Seams seams, QWidget* parent, Factory factory)
    : QWidget(parent)
    , m_store(&store)
    , m_updater(updater)
    , m_factory(std::move(factory)) {
    setFixedSize(Screen::kWidth, Screen::kHeight);
    setPalette(Screens::lightPalette());
    setAutoFillBackground(true);
    // The context must be complete before pass() below, which hands it to the factory.
    m_context = ScreenContext{&store, guardSeams(std::move(seams)), &updater};
    connect(&store, &AppStore::changed, this, &RootView::storeChanged);
    connect(&updater, &Updater::changed, this, &RootView::schedule);
    pass();
}

RootView::~RootView() = default;

// Wraps the three calls that wait for the user in a RootModalScope. Each original is moved into
// its wrapper's capture before the wrapper replaces it, so the wrapper calls the original and not
// itself.
std::shared_ptr<const Seams> RootView::guardSeams(Seams seams) {
    const QPointer<RootView> self(this);
    seams.ask = [self, inner = std::move(seams.ask)](QWidget* over, const Alert& alert) {
        const RootModalScope scope(self);
        return inner(over, alert);
    };
    seams.saveFileName = [self, inner = std::move(seams.saveFileName)](QWidget* over,
                                                                       const SaveRequest& request) {
        const RootModalScope scope(self);
        return inner(over, request);
    };
    seams.execMenu = [self, inner = std::move(seams.execMenu)](QMenu* menu, const QPoint& at) {
        const RootModalScope scope(self);
        return inner(menu, at);
    };
    return std::make_shared<const Seams>(std::move(seams));
}

void RootView::storeChanged() {
    // The flag only feeds the warning in syncScreen(); the write still schedules a pass like any
    // other change.
    if (m_inSync)
        m_wroteInSync = true;
    schedule();
}

void RootView::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &RootView::flush, Qt::QueuedConnection);
}

void RootView::flush() {
    // A direct call clears the flag through pass(), so the queued call that arrives later finds
    // nothing to do.
    if (m_scheduled)
        pass();
}

void RootView::pass() {
    if (m_inPass) {
        // A screen ran the event loop while it was built or synced: finish this pass first.
        schedule();
        return;
    }
    // Cleared before the work, so a change made during this pass schedules another one.
    m_scheduled = false;
    if (!m_store)
        return;
    m_inPass = true;
    const Resolution resolution = resolve(*m_store);
    if (!m_screen || !(resolution.key == m_key)) {
        install(resolution);
    } else {
        // The zone is handed over before the refresh, so the screen syncs with the current one.
        if (auto* zoned = qobject_cast<ZoneScreen*>(m_screen); zoned && resolution.zone)
            zoned->updateZone(*resolution.zone);
        syncScreen();
    }
    if (resolution.reset)
        queueReset();
    m_inPass = false;
}

void RootView::syncScreen() {
    m_inSync = true;
    m_wroteInSync = false;
    m_screen->refresh();
    m_inSync = false;
    if (m_wroteInSync)
        qWarning().noquote() << QStringLiteral(
                                    "Orvex: the screen %1 changed the store while it synced")
                                    .arg(describe(m_key));
}

// The screen and its key are set before the sync, which refreshes the one and names the other in
// its warning. The new screen is shown before the old one is hidden, so the root is not left empty
// in between.
void RootView::install(const Resolution& resolution) {
    ScreenView* next = m_factory(resolution, m_context);
    ++m_built;
    next->setParent(this);
    next->setGeometry(rect());
    ScreenView* old = m_screen;
    m_screen = next;
    m_key = resolution.key;
    syncScreen();
    next->show();
    if (old) {
        old->disappear();
        old->hide();
        retire(old);
    }
    // While the root is hidden this call is left to popoverShown().
    if (isVisible())
        next->appear();
}

// A deleteLater() made inside a dialog's event loop can take effect in that same loop, before the
// handler that opened the dialog has returned. Such screens wait in the list until the count is
// back at 0.
void RootView::retire(ScreenView* screen) {
    if (m_modal > 0)
        m_retired.emplace_back(screen);
    else
        screen->deleteLater();
}

void RootView::releaseRetired() {
    for (const QPointer<ScreenView>& screen : m_retired)
        if (screen)
            screen->deleteLater();
    m_retired.clear();
}

void RootView::queueReset() {
    // The route is captured as a copy to compare with later. If the zone arrives in the meantime,
    // the second resolve() asks for no reset and the route stays.
    QTimer::singleShot(0, this, [this, unresolved = m_store->route()] {
        if (!m_store || !m_store->hasToken() || !(m_store->route() == unresolved))
            return;
        const Resolution now = resolve(*m_store);
        if (now.reset)
            m_store->setRoute(*now.reset);
    });
}

void RootView::popoverShown() {
    flush(); // a screen installed now, while shown, comes on screen as it is installed
    if (m_screen)
        m_screen->appear();
}

void RootView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_screen)
        m_screen->disappear();
}
