// The smallest Qt tray program: a tray icon with a one-item menu, or, without a tray, a window of
// the popover's size. The start-up benchmark compares Orvex with it.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0xF3, 0x80, 0x20));
        painter.drawEllipse(3, 3, 16, 16);
    }
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setContextMenu(&menu);

    QLabel window(QStringLiteral("Bare tray"));
    window.setAlignment(Qt::AlignCenter);
    window.setFixedSize(380, 604);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    else
        window.show();
    return QApplication::exec();
}
