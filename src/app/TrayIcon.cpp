#include "app/TrayIcon.h"

#include "app/CloudIcon.h"
#include "app/MenuExport.h"
#include "platform/DesktopId.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QImage>
#include <QMenu>
#include <QStandardPaths>
#include <QtEndian>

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

TrayIcon::TrayIcon(QMenu& menu, QObject* parent)
    : QObject(parent)
    , m_menu(menu) {}

TrayIcon::~TrayIcon() {
    delete m_windowIcon; // before the menu it shows
}

void TrayIcon::show() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QString::fromLatin1(StatusNotifierItem::watcherService);
    if (bus.isConnected()) {
        m_watch =
            new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watch, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::useItem);
        connect(m_watch, &QDBusServiceWatcher::serviceUnregistered, this, &TrayIcon::useWindowIcon);
    }
    if (bus.isConnected() && bus.interface()->isServiceRegistered(watcher))
        useItem();
    else
        useWindowIcon();
}

QRect TrayIcon::geometry() const {
    return m_windowIcon && !m_registered ? m_windowIcon->geometry() : QRect();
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
    connect(m_item, &StatusNotifierItem::registered, this, [this] {
        // The watcher shows the item now: the window icon would be a second one.
        m_registered = true;
        delete m_windowIcon;
        Q_EMIT formChanged();
    });
    connect(m_item, &StatusNotifierItem::registrationFailed, this, [this](const QString& why) {
        qWarning().noquote() << "The tray did not take the icon:" << why;
        useWindowIcon();
    });
}

void TrayIcon::useItem() {
    if (!m_item)
        makeItem();
    m_item->registerWithWatcher();
}

void TrayIcon::useWindowIcon() {
    const bool wasRegistered = m_registered;
    m_registered = false;
    if (!m_windowIcon) {
        m_windowIcon = new QSystemTrayIcon(CloudIcon::icon(), this);
        m_windowIcon->setToolTip(toolTip());
        m_windowIcon->setContextMenu(&m_menu);
        connect(m_windowIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    Q_EMIT activated(reason, m_windowIcon->geometry());
                });
        m_windowIcon->show();
    }
    if (wasRegistered)
        Q_EMIT formChanged();
}
