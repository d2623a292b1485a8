#pragma once

// Everything a screen reaches outside the popover goes through these seams: message boxes, file
// dialogs, context menus, the clipboard, the browser, the clock, the locale and time zone. The
// program passes `Seams::live()`; tests pass fakes that answer at once, so no test waits on a
// nested event loop. The root hands the same seams to every screen.

#include <QDateTime>
#include <QLocale>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

// A modal question. The buttons stand in this order; the first is the default (Return) unless
// another is named.
struct Alert {
    QString message;            // the first, bold line
    QString details;            // the text under it; may be empty
    QStringList buttons;        // shown as written ("&" stays "&")
    int cancelButton = -1;      // what Escape and closing choose; -1: the last button
    int destructiveButton = -1; // drawn as destructive; -1: none
    QString detailedText = {};  // behind the box's details button (a long list); may be empty
    int defaultButton = 0;      // what Return chooses

    // The index `cancelButton` stands for.
    int cancelIndex() const { return cancelButton >= 0 ? cancelButton : int(buttons.size()) - 1; }
};

// A save panel.
struct SaveRequest {
    QString title;
    QString suggestedName; // a file name, shown in the user's documents folder
};

struct Seams {
    // Shows the alert over the window of `over`, window-modal, its texts plain; returns the
    // index of the button chosen (the cancel button for Escape).
    std::function<int(QWidget* over, const Alert& alert)> ask;
    // Asks where to save; nothing when cancelled.
    std::function<std::optional<QString>(QWidget* over, const SaveRequest& request)> saveFileName;
    // Shows the menu at `at` (global coordinates) until an item is chosen or it is dismissed;
    // returns the chosen action (whose `triggered` has been emitted), or null.
    std::function<QAction*(QMenu* menu, const QPoint& at)> execMenu;
    // Replaces the clipboard's content with the text.
    std::function<void(const QString& text)> copyText;
    // Opens an address in the user's browser (dashboard links).
    std::function<void(const QUrl& url)> openUrl;
    // The time now, in UTC.
    std::function<QDateTime()> now;
    // How dates and numbers are shown: the user's locale and time zone.
    QLocale locale;
    QTimeZone timeZone;

    // The real ones: Qt's dialogs and menus in the popover's light palette, the system
    // clipboard, the default browser, the system clock, locale and time zone.
    static Seams live();
};

namespace Screens {

// The popover's palette: the light colours of `HL` in every colour group, so that a dark
// desktop theme shows through nowhere, dialogs and menus of the popover included.
QPalette lightPalette();

} // namespace Screens
