#include "screens/AlertBox.h"

#include "kit/PlainText.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// Room the box needs around its scrolling texts: the title, the buttons and the margins, with
// some air under the desktop's own panels.
constexpr int kChrome = 200;
// The least height the details keep, on the smallest screen.
constexpr int kLeastDetails = 80;

// A read-only text that looks like a label: plain, no frame, the window's background, wrapped
// at word boundaries or, for a word longer than the line, anywhere.
QTextEdit* textView(const QString& text, bool bold) {
    auto* view = new QTextEdit;
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFocusPolicy(Qt::NoFocus);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    view->document()->setDocumentMargin(0);
    if (bold) {
        QFont font = view->font();
        font.setBold(true);
        view->setFont(font);
    }
    view->setPlainText(text);
    view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return view;
}

// Gives the view the text column's width and the height of its text, at most `limit`; the
// rest scrolls.
void fit(QTextEdit* view, int limit) {
    const int scrollBar = view->verticalScrollBar()->sizeHint().width();
    view->document()->setTextWidth(AlertBox::kTextWidth);
    int height = int(std::ceil(view->document()->size().height()));
    if (height > limit) {
        // With a scroll bar the lines are shorter: measure again at that width.
        view->document()->setTextWidth(AlertBox::kTextWidth - scrollBar);
        height = limit;
    }
    view->setFixedSize(AlertBox::kTextWidth, std::max(height, 1));
}

} // namespace

AlertBox::AlertBox(const Alert& alert, QWidget* parent)
    : QDialog(parent)
    , m_chosen(alert.cancelIndex()) {
    setWindowTitle(QStringLiteral("Orvex"));
    setPalette(Screens::lightPalette());

    auto* icon = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    m_message = textView(alert.message, true);
    m_details = textView(alert.details, false);
    m_details->setVisible(!alert.details.isEmpty());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(m_message);
    texts->addWidget(m_details);
    if (!alert.detailedText.isEmpty()) {
        m_detailed = textView(alert.detailedText, false);
        m_detailed->hide();
        texts->addWidget(m_detailed);
    }
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts);

    auto* box = new QDialogButtonBox;
    const int cancel = alert.cancelIndex();
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const QDialogButtonBox::ButtonRole role = i == alert.destructiveButton
                                                      ? QDialogButtonBox::DestructiveRole
                                                  : i == cancel ? QDialogButtonBox::RejectRole
                                                                : QDialogButtonBox::AcceptRole;
        QPushButton* button = box->addButton(Kit::menuText(alert.buttons[i]), role);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_chosen = i;
            accept();
        });
        m_buttons.append(button);
    }
    if (m_detailed) {
        m_toggle =
            box->addButton(QStringLiteral("Show Details\u2026"), QDialogButtonBox::ActionRole);
        m_toggle->setAutoDefault(false);
        connect(m_toggle, &QPushButton::clicked, this, [this] {
            const bool show = m_detailed->isHidden();
            m_detailed->setVisible(show);
            m_toggle->setText(show ? QStringLiteral("Hide Details\u2026")
                                   : QStringLiteral("Show Details\u2026"));
            fitTexts();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addWidget(box);
    // Return presses the default button: one of the dialog's own, so set once it is inside.
    if (alert.defaultButton >= 0 && alert.defaultButton < m_buttons.size())
        m_buttons[alert.defaultButton]->setDefault(true);
    fitTexts();
}

void AlertBox::showEvent(QShowEvent* event) {
    fitTexts(); // the screen is known now
    QDialog::showEvent(event);
}

void AlertBox::keyPressEvent(QKeyEvent* event) {
    // A button takes Space itself but passes Return and Enter on unless it is the default one:
    // they press the button with the focus, not the default.
    const int key = event->key();
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && key == Qt::Key_Enter);
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter) && focused) {
        focused->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AlertBox::fitTexts() {
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const int room = screen ? screen->availableGeometry().height() - kChrome : 600;
    // The message takes what it needs first (a question of a line or two); the details share
    // the rest with the detailed text when that is open.
    fit(m_message, std::max(room / 3, kLeastDetails));
    const int left = std::max(room - m_message->height(), 2 * kLeastDetails);
    const bool both = m_detailed && !m_detailed->isHidden();
    fit(m_details, both ? left / 2 : left);
    if (m_detailed)
        fit(m_detailed, left / 2);
}
