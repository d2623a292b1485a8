#include "app/tray/TrayIcon.h"

#include "app/X11.h"
#include "app/tray/CloudIcon.h"
#include "app/tray/MenuExport.h"
#include "app/tray/TrayPresence.h"
#include "app/tray/XEmbedIcon.h"
#include "platform/DesktopId.h"

#include <QDebug>
#include <QImage>
#include <QMenu>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>

namespace {

// The cloud at the sizes panels ask for, as ARGB32 pixels in network byte order.
SniPixmaps cloudPixmaps() {
    SniPixmaps out;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const QImage image = CloudIcon::icon()
                                 .pixmap(QSize(side, side), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        QByteArray argb(qsizetype(side) * side * 4, Qt::Uninitialized);
        auto* out32 = reinterpret_cast<uchar*>(argb.data());
        for (int y = 0; y < side; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < side; ++x)
                qToBigEndian<quint32>(line[x], out32 + (qsizetype(y) * side + x) * 4);
        }
        out.append({side, side, argb});
    }
    return out;
}

// The installed icon's name, for trays that prefer the icon theme's picture; empty when the
// program is not installed.
QString installedIconName() {
    const QString name = desktopId();
    const QString file =
        QStringLiteral("icons/hicolor/scalable/apps/") + name + QStringLiteral(".svg");
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, file).isEmpty() ? QString()
                                                                                       : name;
}

} // namespace

TrayIcon::TrayIcon(QMenu& menu, TrayPresence& presence, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_presence(presence) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TrayIcon::registerItem);
    // No answer yet: the X tray's icon stands in while the watcher makes up its mind.
    m_answer.setSingleShot(true);
    m_answer.setInterval(answerWait);
    connect(&m_answer, &QTimer::timeout, this, &TrayIcon::useWindowIcon);
    m_heldCheck.setSingleShot(true);
    m_heldCheck.setInterval(0);
    connect(&m_heldCheck, &QTimer::timeout, this, &TrayIcon::checkHeld);
    m_lookAgain.setSingleShot(true);
    m_lookAgain.setInterval(lookAgain);
    connect(&m_lookAgain, &QTimer::timeout, this, &TrayIcon::checkHeld);
}

TrayIcon::~TrayIcon() {
    delete m_windowIcon;
}

void TrayIcon::show() {
    if (m_shown)
        return;
    m_shown = true;
    connect(&m_presence, &TrayPresence::watcherChanged, this, [this] {
        // A new watcher (or none): whatever the last one did to the item is forgotten.
        m_retry.stop();
        m_answer.stop();
        m_retryDelay = firstRetry;
        m_refusalTold = false;
        m_points.forget();
        // An X tray that hands its icons on to the watcher does so for the watcher that runs as
        // an icon docks, and for no later one (Plasma's, seen when its watcher restarted): the
        // icon docks afresh, for the new watcher or for none.
        if (dockedOutOfSight())
            delete m_windowIcon;
        setRegistered(false);
        follow();
        m_heldCheck.start();
    });
    follow();
}

QRect TrayIcon::geometry() const {
    return m_windowIcon && !m_registered ? m_windowIcon->geometry() : QRect();
}

void TrayIcon::follow() {
    if (m_presence.hasWatcher()) {
        // The X tray's icon stays until the watcher has taken the item.
        if (!m_item)
            makeItem();
        registerItem();
        return;
    }
    useWindowIcon();
}

void TrayIcon::makeItem() {
    m_export = new MenuExport(m_menu, this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_export->dbusMenu().exportOn(bus, QString::fromLatin1(menuPath));
    StatusNotifierItem::Description description{QStringLiteral("orvex"),
                                                QStringLiteral("Orvex"),
                                                installedIconName(),
                                                cloudPixmaps(),
                                                toolTip(),
                                                QString::fromLatin1(menuPath)};
    m_item = new StatusNotifierItem(std::move(description), this);
    m_item->exportOn(bus);
    connect(m_item, &StatusNotifierItem::activated, this,
            [this](QPoint at) { Q_EMIT activated(QSystemTrayIcon::Trigger, anchorAt(at), 0); });
    connect(m_item, &StatusNotifierItem::secondaryActivated, this,
            [this](QPoint at) { Q_EMIT activated(QSystemTrayIcon::MiddleClick, anchorAt(at), 0); });
    connect(m_item, &StatusNotifierItem::contextMenuRequested, this,
            [this](QPoint at) { Q_EMIT activated(QSystemTrayIcon::Context, anchorAt(at), 0); });
    connect(m_item, &StatusNotifierItem::registered, this, &TrayIcon::itemRegistered);
    connect(m_item, &StatusNotifierItem::dropped, this, &TrayIcon::itemDropped);
    connect(m_item, &StatusNotifierItem::registrationFailed, this, &TrayIcon::itemRefused);
}

QRect TrayIcon::anchorAt(QPoint traysPoint) {
    // In the screen's pixels, then in the popover's: the presses the X server tells of meet it
    // there, and the popover is placed there.
    std::optional<QPoint> pointer;
    if (const std::optional<X11::Display> x11 = X11::display())
        pointer = X11::pointer(x11->connection, x11->root);
    return QRect(X11::toLogical(m_points.toScreen(traysPoint, pointer)), QSize(1, 1));
}

void TrayIcon::registerItem() {
    if (!m_item || !m_presence.hasWatcher())
        return;
    m_item->registerWithWatcher();
    if (!m_registered)
        m_answer.start();
}

void TrayIcon::itemRegistered() {
    if (!m_presence.hasWatcher())
        return; // the answer of a watcher that has ended since
    m_answer.stop();
    m_retry.stop();
    // The watcher shows the item now: the X tray's icon would be a second one.
    delete m_windowIcon;
    setRegistered(true);
}

void TrayIcon::itemRefused(const QString& why) {
    // A watcher that ended meanwhile is no news: the change of watcher is on its way. Nor is the
    // late failure of a call whose item the watcher listed meanwhile.
    if (!m_presence.hasWatcher() || m_registered)
        return;
    m_answer.stop();
    if (!m_refusalTold) {
        qWarning().noquote() << "The tray did not take the icon:" << why;
        m_refusalTold = true;
    }
    useWindowIcon();
    retryLater();
}

void TrayIcon::itemDropped() {
    setRegistered(false);
    // The watcher may take its time over the next offer: the X tray's icon stands in meanwhile.
    useWindowIcon();
    retryLater();
}

void TrayIcon::retryLater() {
    m_retry.start(m_retryDelay);
    m_retryDelay = std::min(m_retryDelay * 2, longestRetry);
}

void TrayIcon::setRegistered(bool registered) {
    if (registered == m_registered)
        return;
    m_registered = registered;
    Q_EMIT formChanged();
    m_heldCheck.start();
}

void TrayIcon::useWindowIcon() {
    if (m_windowIcon || m_registered)
        return;
    m_windowIcon = new XEmbedIcon(m_presence.xTray(), CloudIcon::icon(), toolTip(), this);
    connect(m_windowIcon, &XEmbedIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason, quint32 time) {
                Q_EMIT activated(reason, m_windowIcon->geometry(), time);
            });
    // Heard inside the icon's event filter: looked at once that has returned.
    connect(m_windowIcon, &XEmbedIcon::dockedChanged, &m_heldCheck, qOverload<>(&QTimer::start));
    m_heldCheck.start();
}

bool TrayIcon::dockedOutOfSight() const {
    return m_windowIcon && m_windowIcon->isDocked() && !m_presence.xTray().showsWindows();
}

void TrayIcon::checkHeld() {
    m_lookAgain.stop();
    bool held = m_registered;
    if (!held && m_windowIcon && m_windowIcon->isDocked()) {
        // An X tray with no window on the screen shows what it docks only through the watcher:
        // while none runs it holds nothing. Looked at again meanwhile, in case it is a panel that
        // took the icon in before showing itself.
        held = m_presence.hasWatcher() || !dockedOutOfSight();
        if (!held)
            m_lookAgain.start();
    }
    if (held == m_held)
        return;
    m_held = held;
    Q_EMIT heldChanged(held);
}
