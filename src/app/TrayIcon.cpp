#include "app/TrayIcon.h"

#include "app/CloudIcon.h"
#include "app/MenuExport.h"
#include "app/TrayPresence.h"
#include "app/XEmbedIcon.h"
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

QRect pointAt(QPoint at) {
    return QRect(at, QSize(1, 1));
}

} // namespace

TrayIcon::TrayIcon(QMenu& menu, TrayPresence& presence, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_presence(presence) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TrayIcon::registerItem);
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
        m_retryDelay = firstRetry;
        follow();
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
    const bool wasRegistered = m_registered;
    m_registered = false;
    useWindowIcon();
    if (wasRegistered)
        Q_EMIT formChanged();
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
            [this](QPoint at) { Q_EMIT activated(QSystemTrayIcon::Trigger, pointAt(at)); });
    connect(m_item, &StatusNotifierItem::secondaryActivated, this,
            [this](QPoint at) { Q_EMIT activated(QSystemTrayIcon::MiddleClick, pointAt(at)); });
    connect(m_item, &StatusNotifierItem::contextMenuRequested, this,
            [this](QPoint at) { Q_EMIT activated(QSystemTrayIcon::Context, pointAt(at)); });
    connect(m_item, &StatusNotifierItem::registered, this, &TrayIcon::itemRegistered);
    connect(m_item, &StatusNotifierItem::dropped, this, &TrayIcon::itemDropped);
    connect(m_item, &StatusNotifierItem::registrationFailed, this, [this](const QString& why) {
        // A watcher that ended meanwhile is no news: the change of watcher is on its way.
        if (m_presence.hasWatcher())
            qWarning().noquote() << "The tray did not take the icon:" << why;
        useWindowIcon();
    });
}

void TrayIcon::registerItem() {
    if (m_item && m_presence.hasWatcher())
        m_item->registerWithWatcher();
}

void TrayIcon::itemRegistered() {
    if (!m_presence.hasWatcher())
        return; // the answer of a watcher that has ended since
    const bool was = m_registered;
    m_registered = true;
    // The watcher shows the item now: the X tray's icon would be a second one.
    delete m_windowIcon;
    if (!was)
        Q_EMIT formChanged();
}

void TrayIcon::itemDropped() {
    m_registered = false;
    m_retry.start(m_retryDelay);
    m_retryDelay = std::min(m_retryDelay * 2, longestRetry);
    Q_EMIT formChanged();
}

void TrayIcon::useWindowIcon() {
    if (m_windowIcon)
        return;
    m_windowIcon = new XEmbedIcon(m_presence.xTray(), CloudIcon::icon(), toolTip(), this);
    connect(m_windowIcon, &XEmbedIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                Q_EMIT activated(reason, m_windowIcon->geometry());
            });
}
