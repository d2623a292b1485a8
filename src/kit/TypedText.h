#pragma once

// What the user typed in an editor's document, as typed: no-break spaces stay what they are
// (`QTextDocument::toPlainText()` turns them into plain spaces), and the breaks between blocks
// and inside them read as "\n".

#include <QString>
#include <QTextDocument>

namespace Kit {

inline QString typedText(const QTextDocument& document) {
    QString raw = document.toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

} // namespace Kit
