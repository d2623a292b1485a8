#pragma once

// Texts from the API or the user shown where Qt would read markup or mnemonics.

#include <QString>

namespace Kit {

// A tooltip that shows exactly `text`: always rich text, with the text escaped.
inline QString tooltip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// Outside text (an object key, a bucket name) made safe to draw as one line: every control
// character (line breaks and tabs included), line and paragraph separator and bidirectional
// formatting character (U+202E and the like, which would turn the rest of the line around)
// becomes U+FFFD, so what is drawn is what the text holds, in its own order.
inline QString oneLine(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        const bool bidi = u == 0x061C || u == 0x200E || u == 0x200F ||
                          (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        const QChar::Category category = c.category();
        if (bidi || category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// A menu item title that shows exactly `text`: "&" would otherwise mark a shortcut letter.
inline QString menuText(QString text) {
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace Kit
