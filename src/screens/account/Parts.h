#pragma once

// Small pieces the account screens (R2, the bucket browser, Workers) build their bodies from,
// each updated in place by the screen's sync: a muted body text that is there only while it
// has something to say, an inset box, and setters that compare before they write.

#include "kit/Meters.h"
#include "kit/PaintedList.h"
#include "kit/Text.h"

#include <QMargins>
#include <QWidget>

#include <optional>

class ErrorNote;
class SectionLabel;

namespace AccountParts {

// A widget holding `child` inset by `margins`.
QWidget* inset(QWidget* child, const QMargins& margins);

// A line of the body in 12 points, muted, across the whole width at its leading edge, inset 2
// points at the sides (and `top` above); hidden while it has no text.
class BodyText : public QWidget {
    Q_OBJECT
public:
    explicit BodyText(int top = 0, QWidget* parent = nullptr);
    void setText(const std::optional<QString>& text);
    // The text shown; none while hidden.
    std::optional<QString> text() const;
    Kit::TextLine* line() const { return m_line; }

private:
    Kit::TextLine* m_line;
};

// A list section: the caption over a painted list of decorated rows (`Kit::RowDecor`, subtitles
// monospaced), or over a text in its place; the list starts hidden.
struct Section {
    QWidget* box = nullptr;
    SectionLabel* label = nullptr;
    Kit::PaintedList* list = nullptr;
    BodyText* text = nullptr;
};
Section section(const QString& title);

// An error note, hidden until `showError` gives it a message.
ErrorNote* hiddenErrorNote();
// Shows the note with the message, or hides it.
void showError(ErrorNote* note, const std::optional<QString>& message);
// Shows or hides a widget, touching it only when that changes.
void setShown(QWidget* widget, bool shown);
// A meter of one share in ink; repaints only when the share changed.
void setShare(Meter* meter, double fraction);
double share(const Meter* meter);

} // namespace AccountParts
