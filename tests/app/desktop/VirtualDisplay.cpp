/*
 * Starts Xvfb and points DISPLAY at it for the object's lifetime. The constructor changes the
 * environment only once the server has written its number, so a failed start leaves DISPLAY as it
 * was. The variable belongs to the whole process, so objects that overlap have to end in reverse
 * order.
 */
#include "VirtualDisplay.h"

#include <QFile>
#include <QtTest>

VirtualDisplay::VirtualDisplay(QSize size)
    : m_previous(qgetenv("DISPLAY")) {
    if (!m_dir.isValid())
        return;
    m_xvfb = std::make_unique<Child>(m_dir.filePath(QStringLiteral("xvfb")), true);
    // Xvfb writes the display's number, then a line break, to its standard output once it
    // accepts connections.
    const QString screen = QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height());
    if (!m_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                screen, QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-noreset")}))
        return;
    QByteArray number;
    if (!QTest::qWaitFor(
            [&] {
                const QByteArray written = m_xvfb->output();
                // A server that has exited ends the wait early with the number still empty, which
                // the test after the wait turns into a failure.
                if (!written.endsWith('\n'))
                    return !m_xvfb->isRunning();
                number = written.trimmed();
                return true;
            },
            30000) ||
        number.isEmpty())
        return;
    qputenv("DISPLAY", ":" + number);
    m_running = true;
}

VirtualDisplay::~VirtualDisplay() {
    // A null value means DISPLAY was unset, which differs from set but empty.
    if (m_previous.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_previous);
    if (m_xvfb)
        m_xvfb->terminate();
}
