#pragma once

// Texts from the API or the user shown where Qt would read markup or mnemonics.

#include <QString>

namespace Kit {

// A tooltip that shows exactly `text`: always rich text, with the text escaped.
inline QString tooltip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// A menu item title that shows exactly `text`: "&" would otherwise mark a shortcut letter.
inline QString menuText(QString text) {
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace Kit
