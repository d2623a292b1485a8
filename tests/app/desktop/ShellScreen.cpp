#include "ShellScreen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

const QString remoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
constexpr int callMs = 10000;

// Linux's codes for the pointer's buttons (BTN_LEFT, BTN_RIGHT, BTN_MIDDLE).
int evdevButton(int button) {
    return button == 3 ? 0x111 : button == 2 ? 0x112 : 0x110;
}

QDBusMessage callOn(const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callMs);
}

} // namespace

ShellScreen::ShellScreen(QString scratchDir)
    : m_scratch(std::move(scratchDir)) {}

ShellScreen::~ShellScreen() {
    if (!m_session.isEmpty())
        call(QStringLiteral("Stop"), {});
}

bool ShellScreen::start(QSize screen) {
    m_screen = screen;
    if (!QDBusConnection::sessionBus().registerService(QStringLiteral("org.gnome.Screenshot"))) {
        m_error = QStringLiteral("could not own org.gnome.Screenshot");
        return false;
    }
    const QDBusMessage created =
        callOn(remoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), remoteDesktop,
               QStringLiteral("CreateSession"), {});
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        m_error = QStringLiteral("no remote desktop session: ") + created.errorMessage();
        return false;
    }
    m_session = created.arguments().first().value<QDBusObjectPath>().path();
    if (!call(QStringLiteral("Start"), {})) {
        m_error = QStringLiteral("the remote desktop session did not start");
        m_session.clear();
        return false;
    }
    // The compositor drops the first key of a new virtual keyboard while it hands its keymap
    // round: spend it on a key that does nothing.
    key(0xffe1); // Shift_L
    return true;
}

bool ShellScreen::call(const QString& method, const QVariantList& arguments) {
    return callOn(remoteDesktop, m_session, remoteDesktop + QStringLiteral(".Session"), method,
                  arguments)
               .type() == QDBusMessage::ReplyMessage;
}

QImage ShellScreen::grab(const QRect& area) {
    const QString file = QDir(m_scratch).filePath(QStringLiteral("shot-%1.png").arg(++m_shots));
    const QDBusMessage reply = callOn(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("ScreenshotArea"),
        {area.x(), area.y(), area.width(), area.height(), false, file});
    QImage image;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
        reply.arguments().first().toBool())
        image.load(file);
    QFile::remove(file);
    return image.convertToFormat(QImage::Format_RGB32);
}

void ShellScreen::moveTo(QPoint at) {
    // Remote input moves the pointer only relatively without a screen cast: first into the
    // bottom right corner (the top left one opens the overview), then from there.
    const QPoint corner(m_screen.width() - 1, m_screen.height() - 1);
    call(QStringLiteral("NotifyPointerMotionRelative"),
         {double(m_screen.width() * 4), double(m_screen.height() * 4)});
    call(QStringLiteral("NotifyPointerMotionRelative"),
         {double(at.x() - corner.x()), double(at.y() - corner.y())});
}

void ShellScreen::button(int button, bool down) {
    call(QStringLiteral("NotifyPointerButton"), {evdevButton(button), down});
}

void ShellScreen::click(QPoint at, int button) {
    moveTo(at);
    // A pointer that has just arrived is a hover first, for the toolkits that look.
    QThread::msleep(50);
    this->button(button, true);
    QThread::msleep(50);
    this->button(button, false);
}

void ShellScreen::doubleClick(QPoint at) {
    moveTo(at);
    QThread::msleep(50);
    for (int i = 0; i < 2; ++i) {
        button(1, true);
        button(1, false);
        QThread::msleep(60);
    }
}

void ShellScreen::key(uint32_t keysym) {
    call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, true});
    call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, false});
}
