#include "app/AppDelegate.h"

#include "app/popover/Popover.h"
#include "app/tray/CloudIcon.h"
#include "app/tray/MenuExport.h"
#include "app/tray/TrayIcon.h"
#include "app/tray/XEmbedIcon.h"
#include "app/updates/UpdateChecker.h"
#include "core/AppStore.h"
#include "core/Detached.h"
#include "screens/RootView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>

AppDelegate::AppDelegate(AppStore& store, UpdateChecker& updates, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_updates(updates)
    , m_menu(std::make_unique<QMenu>())
    , m_presence(new TrayPresence(this)) {
    // Built afresh each time it opens; also kept current in between, for trays that show the
    // menu themselves from what they were last given.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &AppDelegate::rebuildMenu);
    connect(&m_store, &AppStore::changed, this, &AppDelegate::rebuildMenuIfStale);
    connect(&m_updates, &UpdateChecker::changed, this, &AppDelegate::rebuildMenuIfStale);
    rebuildMenu();
}

AppDelegate::~AppDelegate() {
    delete m_tray; // before the menu it shows
}

XEmbedIcon* AppDelegate::trayIcon() const {
    return m_tray ? m_tray->windowIcon() : nullptr;
}

void AppDelegate::makePopover() {
    auto* root = new RootView(m_store, m_updates, Seams::live());
    m_popover = std::make_unique<Popover>(Popover::Kind::window, root);
    connect(m_popover.get(), &Popover::shown, &m_store, &AppStore::popoverOpened);
    connect(m_popover.get(), &Popover::shown, root, &RootView::popoverShown);
    connect(m_popover.get(), &Popover::closed, this, &AppDelegate::quitRequested);
}

void AppDelegate::launchWhenTrayKnown(std::chrono::milliseconds wait) {
    makePopover();
    m_noTray.setSingleShot(true);
    m_noTray.setInterval(std::max(wait, std::chrono::milliseconds(0)));
    connect(&m_noTray, &QTimer::timeout, this, &AppDelegate::showWindow);
    followTrays();
    if (!m_presence->canAppear() || wait <= std::chrono::milliseconds(0))
        showWindow();
    else
        m_noTray.start();
}

void AppDelegate::followTrays() {
    // A tray that starts gets the icon; whether it holds it decides the window.
    const auto trayAppeared = [this] {
        if (m_presence->any())
            makeTray();
    };
    connect(m_presence, &TrayPresence::watcherChanged, this, trayAppeared);
    connect(m_presence, &TrayPresence::xTrayChanged, this, trayAppeared);
    trayAppeared();
}

void AppDelegate::makeTray() {
    if (m_tray)
        return;
    m_tray = new TrayIcon(*m_menu, *m_presence, this);
    connect(m_tray, &TrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason, const QRect& anchor, quint32 time) {
                trayActivated(reason, QGuiApplication::queryKeyboardModifiers(), anchor, time);
            });
    connect(m_tray, &TrayIcon::formChanged, this, &AppDelegate::exportMenu);
    connect(m_tray, &TrayIcon::heldChanged, this, &AppDelegate::trayHeldChanged);
    m_tray->show();
    exportMenu();
}

void AppDelegate::trayHeldChanged(bool held) {
    if (held) {
        m_noTray.stop();
        useTray();
    } else if (m_popover->kind() == Popover::Kind::tray && !m_noTray.isActive()) {
        // The last tray ended, or gave the icon up: another may take it within the wait.
        m_noTray.start();
    }
}

void AppDelegate::showWindow() {
    if (m_tray && m_tray->isHeld())
        return;
    if (m_popover->kind() == Popover::Kind::tray) {
        // Not under a dialog of its own: it would lose the window it belongs to.
        if (m_popover->ownsOpenWindow()) {
            QTimer::singleShot(std::chrono::seconds(1), this, &AppDelegate::showWindow);
            return;
        }
        m_popover->setKind(Popover::Kind::window);
    }
    m_popover->show();
}

void AppDelegate::useTray() {
    if (m_popover->kind() == Popover::Kind::tray || !m_tray || !m_tray->isHeld())
        return;
    if (m_popover->ownsOpenWindow()) {
        QTimer::singleShot(std::chrono::seconds(1), this, &AppDelegate::useTray);
        return;
    }
    m_popover->setKind(Popover::Kind::tray);
}

void AppDelegate::exportMenu() {
    // A tray that shows the exported menu asks for it afresh before it opens it.
    MenuExport* exported = m_tray ? m_tray->menuExport() : nullptr;
    if (!exported)
        return;
    connect(&exported->dbusMenu(), &DBusMenu::aboutToShowRequested, this,
            &AppDelegate::rebuildMenuIfStale, Qt::UniqueConnection);
    // The click the tray answered with its menu gets no other report from it.
    connect(&exported->dbusMenu(), &DBusMenu::opened, m_popover.get(), &Popover::trayMenuOpened,
            Qt::UniqueConnection);
}

namespace {

// Where the menu opens: at the point a tray gave (a one-pixel anchor); else at the cursor, where
// a tray window opens its own menus too.
QPoint menuPoint(const QRect& anchor) {
    return anchor.size() == QSize(1, 1) ? anchor.topLeft() : QCursor::pos();
}

} // namespace

AppDelegate::ClickAction AppDelegate::route(QSystemTrayIcon::ActivationReason reason,
                                            Qt::KeyboardModifiers modifiers) {
    switch (reason) {
    case QSystemTrayIcon::Context:
        return ClickAction::openMenu;
    case QSystemTrayIcon::Trigger:
        return modifiers.testFlag(Qt::ControlModifier) ? ClickAction::openMenu
                                                       : ClickAction::togglePopover;
    default:
        return ClickAction::none;
    }
}

void AppDelegate::trayActivated(QSystemTrayIcon::ActivationReason reason,
                                Qt::KeyboardModifiers modifiers, const QRect& anchor,
                                quint32 time) {
    switch (route(reason, modifiers)) {
    case ClickAction::togglePopover:
        togglePopover(anchor, time);
        break;
    case ClickAction::openMenu:
        // A tray that shows the menu itself on a right click has opened it already.
        if (!m_menu->isVisible())
            m_menu->popup(menuPoint(anchor));
        break;
    case ClickAction::none:
        break;
    }
}

void AppDelegate::togglePopover(const QRect& anchor, quint32 time) {
    if (!m_popover)
        return;
    // The presses that came before this report, the one of this click among them, first.
    m_popover->catchUpWithClicks();
    if (m_popover->isOpen()) {
        m_popover->hide();
        return;
    }
    const QRect icon = !anchor.isEmpty() ? anchor : m_tray ? m_tray->geometry() : QRect();
    // Unless the click that took the focus away from the popover closed it already.
    m_popover->iconClicked({1, icon, time});
}

QString AppDelegate::profileLabel(const TokenProfile& profile) {
    QString label =
        profile.name.isEmpty() ? QStringLiteral("Token ••") + profile.tail : profile.name;
    return label.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

AppDelegate::MenuInputs AppDelegate::menuInputs() const {
    return {m_updates.canCheck(), m_store.prefs().activeProfileID, m_store.prefs().profiles};
}

void AppDelegate::rebuildMenuIfStale() {
    if (!m_menu->isVisible() && !(menuInputs() == m_built))
        rebuildMenu();
}

void AppDelegate::rebuildMenu() {
    m_menu->clear();
    m_built = menuInputs();

    QAction* refresh = m_menu->addAction(QStringLiteral("Refresh"));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, this,
            [this] { detach(m_store.refreshAll(), QStringLiteral("Refresh")); });

    const std::vector<TokenProfile>& profiles = m_store.prefs().profiles;
    if (profiles.size() > 1) {
        m_menu->addSeparator();
        const std::optional<TokenProfile> active = m_store.activeProfile();
        for (const TokenProfile& profile : profiles) {
            QAction* item = m_menu->addAction(profileLabel(profile));
            item->setCheckable(true);
            item->setChecked(active && active->id == profile.id);
            item->setData(profile.id);
            connect(item, &QAction::triggered, this, [this, id = profile.id] {
                detach(m_store.activate(id, false), QStringLiteral("Switching token"));
            });
        }
    }

    m_menu->addSeparator();
    QAction* updates = m_menu->addAction(QStringLiteral("Check for Updates…"));
    updates->setEnabled(m_updates.canCheck());
    connect(updates, &QAction::triggered, this, &AppDelegate::checkUpdates);

    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("Quit Orvex"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &AppDelegate::quitRequested);
}

void AppDelegate::checkUpdates() {
    if (m_popover && m_popover->kind() == Popover::Kind::tray)
        m_popover->hide();
    m_updates.checkForUpdates();
}
