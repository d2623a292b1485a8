#pragma once

// The three small texts the header bars and footers are made of: the two-part title, the muted
// footer note and the footer's self-ageing "Updated …" note.

#include "kit/Text.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

// A title in two touching parts on one baseline: the plain part in the text face (15 points,
// medium, tracking −0.3) and the accent in the serif italic (17 points). One line, as tall as a
// line of the plain face: the serif's taller line box does not make the header grow. A title
// too long for its space is cut at its end.
class TitleText : public QWidget {
    Q_OBJECT
public:
    TitleText(const QString& plain, const QString& accent, QWidget* parent = nullptr);

    void setTitle(const QString& plain, const QString& accent);
    const QString& plain() const { return m_plain; }
    const QString& accent() const { return m_accent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_plain;
    QString m_accent;
};

// A muted one-line footer text that takes the width offered and is cut at its end.
class FooterNote : public Kit::TextLine {
    Q_OBJECT
public:
    FooterNote(const QString& text, bool mono, QWidget* parent = nullptr);
};

// "Updated " and the age of the last refresh, moving on once a second while shown.
class UpdatedText : public FooterNote {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit UpdatedText(std::optional<QDateTime> date, Clock clock = {},
                         QWidget* parent = nullptr);

    void setDate(std::optional<QDateTime> date);
    // Shows the age as of now; the timer calls it every second.
    void tick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<QDateTime> m_date;
    Clock m_now;
    QTimer* m_timer;
};
