/*
 * Builds a rounded text field from a symbol and a line edit, plus a masked line edit that ignores
 * copy and cut. The field paints just its background and border; text and focus stay with the
 * inner edit, whose signals it passes on as its own. The masked edit catches copy and cut keys at
 * two stages, as a shortcut override and as a key press, and supplies its own context menu. The
 * token field joins the two by handing a masked edit to the base constructor.
 */
#include "kit/Fields.h"

#include "kit/Cards.h"
#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

// ---- InputField -----------------------------------------------------------------------------

InputField::InputField(Kit::Symbol icon, const QString& placeholder, QLineEdit* edit,
                       QWidget* parent)
    : QWidget(parent)
    , m_edit(edit)
    , m_namedByPlaceholder(!edit || edit->accessibleName().isEmpty()) {
    // The initialiser tested the parameter, so an edit made here counts as unnamed and takes its
    // name from the placeholder.
    if (!m_edit) {
        m_edit = new QLineEdit;
        m_edit->setFont(Kit::font(13));
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView(icon, 11, HL::inkSoft));
    // The layout gives the edit this field as its parent, and the stretch hands it the width the
    // symbol leaves.
    row->addWidget(m_edit, 1);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    Kit::makePlain(m_edit);
    setPlaceholder(placeholder);
    connect(m_edit, &QLineEdit::returnPressed, this, &InputField::submitted);
    connect(m_edit, &QLineEdit::textEdited, this, &InputField::edited);
    // Focus is watched on the edit but the ring goes round the whole field. The radius matches the
    // one in `paintEvent`, and `rect()` is read at each drawing, so a resize needs no new call.
    Kit::trackFocusRing(
        m_edit,
        [this] {
            return Kit::RoundedRect{QRectF(rect()), 8};
        },
        false, this);
    setFocusProxy(m_edit);
}

void InputField::setPlaceholder(const QString& placeholder) {
    if (placeholder == m_edit->placeholderText())
        return;
    m_edit->setPlaceholderText(placeholder);
    // An edit that came with its own name keeps it, as the token field's does when its placeholder
    // changes.
    if (m_namedByPlaceholder)
        m_edit->setAccessibleName(placeholder);
}

void InputField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Kit::fillRounded(painter, QRectF(rect()), 8, HL::white, HL::lineStrong);
}

void InputField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The mouse reason makes `isKeyboardFocus` false, so a click here brings no ring.
        m_edit->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---- SecretEdit -----------------------------------------------------------------------------

namespace Kit {

namespace {

bool copiesOut(const QKeyEvent* event) {
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut);
}

} // namespace

SecretEdit::SecretEdit(const QString& accessibleName, QWidget* parent)
    : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setDragEnabled(false);
    setFont(Kit::font(13, QFont::Normal, Kit::Design::mono));
    setAccessibleName(accessibleName);
}

void SecretEdit::keyPressEvent(QKeyEvent* event) {
    // A masked line edit copies nothing, but its Cut still deletes the selection: neither may
    // do anything here, so that no key loses the pasted token.
    if (copiesOut(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool SecretEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && copiesOut(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // `keyPressEvent` then swallows.
        event->accept(); // ours, so no shortcut of the window takes the key either
        return true;
    }
    return QLineEdit::event(event);
}

QMenu* SecretEdit::makeContextMenu() {
    // The line edit's own menu would offer Copy and Cut (disabled) among its items: this one
    // offers only what keeps the token in the field.
    auto* menu = new QMenu(this);
    // The slots capture the edit. The actions belong to the menu and the menu is the edit's child,
    // so they go when the edit does.
    const auto add = [menu](const QString& title, const char* name, bool enabled, auto slot) {
        QAction* action = menu->addAction(title);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, slot);
    };
    const bool editable = !isReadOnly();
    // Enabled states are computed once, as the menu is built. A clipboard without text, such as
    // one holding an image, leaves Paste disabled.
    add(QStringLiteral("&Paste"), "edit-paste",
        editable && !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
    // Without a selection `del()` would remove the character after the cursor, hence the test.
    add(QStringLiteral("&Delete"), "edit-delete", editable && hasSelectedText(), [this] { del(); });
    menu->addSeparator();
    add(QStringLiteral("Select All"), "select-all", !text().isEmpty(), [this] { selectAll(); });
    return menu;
}

void SecretEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu();
    // `popup` returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace Kit

// ---- TokenField -----------------------------------------------------------------------------

TokenField::TokenField(const QString& placeholder, QWidget* parent)
    : InputField("lock", placeholder, new Kit::SecretEdit(QStringLiteral("API token")), parent) {}
