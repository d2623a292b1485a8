#pragma once

// GNOME Shell's screen as a Wayland compositor shows it, through the shell's own D-Bus services:
// its pixels (org.gnome.Shell.Screenshot, which answers only a caller that owns a name such as
// org.gnome.Screenshot) and real pointer and key events (an org.gnome.Mutter.RemoteDesktop
// session), which reach the shell's own surfaces (the top bar, the desktop) as a person's would.
// The X server of such a session holds only its X clients' windows and input.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class ShellScreen {
public:
    explicit ShellScreen(QString scratchDir);
    ~ShellScreen();
    ShellScreen(const ShellScreen&) = delete;
    ShellScreen& operator=(const ShellScreen&) = delete;

    // Takes the screenshot name and starts the input session; false with a reason in error().
    bool start(QSize screen);
    QString error() const { return m_error; }

    // The screen's pixels in `area`; a null image when the shell did not give them.
    QImage grab(const QRect& area);

    // The same calls as X11Screen's; each returns once the compositor has taken the events.
    void click(QPoint at, int button = 1);
    void doubleClick(QPoint at);
    void key(uint32_t keysym);

private:
    bool call(const QString& method, const QVariantList& arguments);
    void moveTo(QPoint at);
    void button(int button, bool down);

    QString m_scratch;
    QString m_session; // the input session's object path
    QSize m_screen;
    QString m_error;
    int m_shots = 0;
};
