#pragma once

// The kit's buttons: the press feedback they share (`PressStyle`), the square symbol button of
// the header bars (`IconButton`), the text button (`HLButton`), the button that opens a
// dashboard page (`DashboardLink`) and the chromeless `TextButton`.

#include "kit/Dashboard.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QAbstractButton>

#include <functional>

class QPainter;
class QVariantAnimation;

// Shrinks a button to 0.95 while it is pressed and back, easing out over 0.14 seconds.
class PressStyle : public QObject {
    Q_OBJECT
public:
    explicit PressStyle(QAbstractButton* button);

    static constexpr qreal kPressedScale = 0.95;
    static constexpr int kDurationMs = 140;

    qreal scale() const { return m_scale; }
    bool animating() const;
    // The scale about the centre of `rect`.
    QTransform transform(const QRectF& rect) const;

private:
    void animateTo(qreal target);

    QAbstractButton* m_button;
    QVariantAnimation* m_animation;
    qreal m_scale = 1;
};

// A 28 × 28 symbol button with a stone fill under the pointer; its label is its tooltip and
// accessible name. While `spinning` it is drawn at 0.45 and stays clickable.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(Kit::Symbol symbol, const QString& label, bool spinning,
               std::function<void()> action, QWidget* parent = nullptr);

    void setSpinning(bool spinning);
    bool spinning() const { return m_spinning; }
    bool hovered() const { return m_hover; }
    Kit::Symbol symbol() const { return m_symbol; }
    const PressStyle* press() const { return m_press; }

    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kit::Symbol m_symbol;
    bool m_spinning;
    bool m_hover = false;
    std::function<void()> m_action;
    PressStyle* m_press;
};

namespace Kit {

// A button with a title that runs an action on a click. The title is kept apart from the
// button's text, where "&" would mark a shortcut letter; it is also the accessible name.
class TitledButton : public QAbstractButton {
    Q_OBJECT
public:
    void setTitle(const QString& title);
    const QString& title() const { return m_title; }
    void setAction(std::function<void()> action);

protected:
    TitledButton(const QString& title, std::function<void()> action, QWidget* parent);

private:
    QString m_title;
    std::function<void()> m_action;
};

// How an `HLButton` looks: an optional symbol after its title, normal or primary, regular or
// small, enabled or not. Written with designated initialisers: `{.primary = true, .small = true}`.
struct ButtonOptions {
    Symbol icon = {};
    bool primary = false;
    bool small = false;
    bool disabled = false;
};

} // namespace Kit

// A text button, normal (white with a grey border) or primary (ink with white text), in two
// sizes, with an optional symbol after its title. Disabled it is drawn at 0.4 and ignores clicks.
class HLButton : public Kit::TitledButton, public Kit::Shadowed {
    Q_OBJECT
public:
    explicit HLButton(const QString& title, Kit::ButtonOptions options = {},
                      std::function<void()> action = {}, QWidget* parent = nullptr);

    bool primary() const { return m_primary; }
    bool small() const { return m_small; }
    const PressStyle* press() const { return m_press; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    Kit::RoundedRect shadowShape() const override;
    Kit::Shadow shadow() const override;
    bool translucent() const override { return !isEnabled(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal radius() const;

    Kit::Symbol m_icon;
    bool m_primary;
    bool m_small;
    PressStyle* m_press;
};

// A button without chrome: a symbol, then its title, in 12-point medium `HL.inkSoft` (as in
// "Add another token"). Disabled it is drawn at 0.4.
class TextButton : public Kit::TitledButton {
    Q_OBJECT
public:
    TextButton(Kit::Symbol icon, const QString& title, std::function<void()> action,
               QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kit::Symbol m_icon;
};

// A normal button with an "arrow.up.right" symbol, regular or small (`Kit::LinkOptions`), that
// opens a page of the Cloudflare dashboard in the default browser, or through the opener it is
// given.
class DashboardLink : public HLButton {
    Q_OBJECT
public:
    DashboardLink(const QString& title, const QString& path, Kit::LinkOptions options = {},
                  QWidget* parent = nullptr);

    void setPath(const QString& path) { m_path = path; }
    const QString& path() const { return m_path; }
    void setOpener(Kit::UrlOpener opener) { m_opener = std::move(opener); }

private:
    QString m_path;
    Kit::UrlOpener m_opener;
};
