#pragma once

// Small state carriers: the pill `Tag`, the blinking `CheckingTag`, the callout `Note` in its
// three styles and its failure form `ErrorNote`.

#include "kit/Symbols.h"
#include "kit/Text.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace Kit {

// How a `Tag` looks, written with designated initialisers: `{.ring = true, .icon = "lock"}`.
struct TagOptions {
    bool ring = false;                         // white with a grey border
    bool warn = false;                         // white with an amber border
    Symbol icon = {};                          // before the text
    std::optional<qreal> width = std::nullopt; // fixed; the text's natural width when none
};

} // namespace Kit

// A 20-point pill: a filled stone pill, or white with a grey (`ring`) or amber (`warn`) border;
// an optional symbol before its monospaced text; its natural width or a fixed one.
class Tag : public QWidget {
    Q_OBJECT
public:
    explicit Tag(const QString& text, Kit::TagOptions options = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    // Looks as `options` say, as if it had been made with them.
    void setStyle(const Kit::TagOptions& options);
    const QString& text() const { return m_text; }
    bool ring() const { return m_ring; }
    bool warn() const { return m_warn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_ring;
    bool m_warn;
    Kit::Symbol m_icon;
    std::optional<qreal> m_width;
};

// A ringed pill of three dots, one lit at a time, stepping every 0.3 seconds with the clock
// (so pills shown together blink in step). Read by a screen reader as "Checking".
class CheckingTag : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit CheckingTag(Clock clock = {}, QWidget* parent = nullptr);

    // The dot lit at a moment: the whole number of 0.3-second steps since 1 January 2001
    // (UTC), modulo 3.
    static int litIndex(const QDateTime& at);
    int lit() const { return m_lit; }
    // The dots' opacities as drawn now.
    std::array<qreal, 3> opacities() const;
    // Looks at the clock and moves the lit dot on; the timer calls it at each step.
    void tick();

    QSize sizeHint() const override { return QSize(36, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QDateTime now() const;
    void scheduleNext();

    Clock m_now;
    QTimer* m_timer;
    QVariantAnimation* m_fade;
    int m_lit;
    std::array<qreal, 3> m_from{};
};

enum class NoteStyle { plain, warn, rule };

// A stone callout: a symbol at the top left and content that wraps over as many lines as it
// needs. `warn` and `rule` draw an amber or emerald bar along the leading edge and sharpen the
// corners on that side.
class Note : public QWidget {
    Q_OBJECT
public:
    Note(Kit::Symbol icon, NoteStyle style, QWidget* content, QWidget* parent = nullptr);
    Note(Kit::Symbol icon, NoteStyle style, const QList<Kit::TextRun>& runs,
         QWidget* parent = nullptr);
    Note(Kit::Symbol icon, NoteStyle style, const QString& text, QWidget* parent = nullptr);

    // The face and colour of a note's text.
    static QFont textFont();
    static QColor textColor();

    NoteStyle style() const { return m_style; }
    QWidget* content() const { return m_content; }
    // The text of a note made from text; null otherwise.
    Kit::TextFlow* text() const { return qobject_cast<Kit::TextFlow*>(m_content); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath outline(const QRectF& rect) const;

    NoteStyle m_style;
    QWidget* m_content;
};

// How the screens show a failure: a warning note holding the message.
class ErrorNote : public Note {
    Q_OBJECT
public:
    explicit ErrorNote(const QString& message, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
};
