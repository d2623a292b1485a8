/*
 * Supplies the building blocks of the settings screen: layout helpers, a caption with a value, a
 * token profile's row, the form for adding or changing a token, and a permission's row. The two
 * row types split their work: a static look turns state into plain values, and setLook writes
 * those into widgets made once in the constructor. User actions travel the other way, through
 * callbacks handed in at construction, so the parts never touch the store themselves. Setters
 * compare before writing where a repeated write would send needless change events.
 */
#include "screens/account/SettingsParts.h"

#include "kit/Buttons.h"
#include "kit/Fields.h"
#include "kit/Focus.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Menus.h"
#include "kit/Palette.h"
#include "kit/PlainText.h"
#include "kit/Text.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>

// Stacks the parts in list order without gaps; any spacing has to come from the parts themselves
// or from inset. The height is Preferred rather than Fixed so that a part such as TokenForm can
// grow beyond its size hint.
QWidget* sectionOf(const QList<QWidget*>& parts) {
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* part : parts)
        stack->addWidget(part);
    section->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return section;
}

// Unlike AccountParts::inset, this box always expands sideways, whatever the child's policy, and
// does not fix its height.
QWidget* inset(QWidget* widget, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(left, top, right, bottom);
    stack->setSpacing(0);
    stack->addWidget(widget);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return box;
}

// ---- CaptionLine ----------------------------------------------------------------------------

CaptionLine::CaptionLine(qreal valueTracking, QWidget* parent)
    : QWidget(parent) {
    m_caption = new Kit::TextLine(QString(), SectionLabel::textFont(), HL::muted);
    m_value = new Kit::TextLine(
        QString(), Kit::font(11, QFont::Medium, Kit::Design::mono, valueTracking), HL::muted);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 6);
    row->setSpacing(8);
    row->addWidget(m_caption);
    // The stretch takes the spare width, which keeps the caption at the leading edge and the value
    // at the trailing one.
    row->addStretch(1);
    row->addWidget(m_value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CaptionLine::setTexts(const QString& caption, const QString& value) {
    m_caption->setText(caption);
    m_value->setText(value);
}

void CaptionLine::setValueColor(const QColor& color) {
    m_value->setColor(color);
}

// ---- ProfileRow -----------------------------------------------------------------------------

namespace {

// The glyph and texts of a profile row as one button: a click anywhere in it, gaps included.
class Selector : public QAbstractButton {
public:
    explicit Selector(QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        // Reachable with Tab, but a click does not move the keyboard focus here.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        Kit::trackFocusRing(this, [this] { return Kit::RoundedRect{QRectF(rect()), 6}; });
    }
    // The button draws nothing itself, so its size is that of the glyph and text in its layout.
    // Until the constructor of ProfileRow gives it one, the size is invalid, which Qt reads as no
    // preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // QAbstractButton leaves this pure virtual, so it has to exist; the child widgets do the
    // drawing.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

// tokenValid describes the token in use, so it affects the active row alone.
ProfileRow::Look ProfileRow::look(const TokenProfile& profile, bool active,
                                  std::optional<bool> tokenValid) {
    Look look;
    look.id = profile.id;
    look.label = Kit::profileLabel(profile);
    // Always eight bullets, whatever the token's length, so the row does not reveal it: a tail of
    // "x9Kq" reads as eight bullets and "x9Kq".
    look.masked = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022") + profile.tail;
    if (active) {
        look.glyph = "checkmark.circle.fill";
        // Comparing the optional with false is true only for a known failure; a token still being
        // checked stays emerald.
        look.color = tokenValid == false ? HL::red : HL::emerald;
        look.tooltip = QStringLiteral("In use");
    } else {
        look.glyph = "circle";
        look.color = HL::faint;
        look.tooltip = QStringLiteral("Switch to this token");
    }
    return look;
}

ProfileRow::ProfileRow(const QString& id, std::function<void(const QString&)> select,
                       std::function<void(const QString&, QWidget*)> openMenu, QWidget* parent)
    : HLRow(40, {}, parent)
    , m_id(id) {
    m_selector = new Selector;
    auto* selector = new QHBoxLayout(m_selector);
    selector->setContentsMargins(0, 0, 0, 0);
    selector->setSpacing(10);
    m_glyph = new SymbolView("circle", 12, HL::faint, QFont::Normal, QSize(16, 16));
    m_text = new RowText(QString(), QString(), {.monoSubtitle = true});
    // Lets clicks on the glyph and the text fall through to the selector beneath; otherwise the
    // child under the pointer would receive them first.
    for (QWidget* part : {static_cast<QWidget*>(m_glyph), static_cast<QWidget*>(m_text)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    selector->addWidget(m_glyph, 0, Qt::AlignVCenter);
    selector->addWidget(m_text, 1, Qt::AlignVCenter);
    connect(m_selector, &QAbstractButton::clicked, this, [this, select = std::move(select)] {
        if (select)
            select(m_id);
    });

    m_menu = new MenuButton("ellipsis", 12, HL::inkSoft, QSize(22, 22), QString());
    // The menu opens through the owner, which shows it as a modal menu of the screen.
    disconnect(m_menu, &QAbstractButton::clicked, m_menu, &MenuButton::open);
    // The button goes along with the id so that the owner knows which widget the menu belongs to.
    connect(m_menu, &QAbstractButton::clicked, this, [this, openMenu = std::move(openMenu)] {
        if (openMenu)
            openMenu(m_id, m_menu);
    });
    add(m_selector, 1);
    add(m_menu);
}

// shown.id is not used: the callbacks keep the id given at construction, so a row must be fed
// looks of that same profile.
void ProfileRow::setLook(const Look& shown) {
    const QString& label = shown.label;
    m_text->setTitle(label);
    m_text->setSubtitle(shown.masked);
    m_glyph->setSymbol(shown.glyph);
    m_glyph->setColor(shown.color);
    const QString tooltip = Kit::tooltip(shown.tooltip);
    // Qt sends a change event on each setToolTip and setAccessibleName call, even for an equal
    // text, hence the comparisons here and below.
    if (m_selector->toolTip() != tooltip)
        m_selector->setToolTip(tooltip);
    if (m_selector->accessibleName() != label)
        m_selector->setAccessibleName(label);
    const QString menuLabel = QStringLiteral("Token options for ") + label;
    // The menu's name and tooltip both derive from the label, so one comparison covers the two.
    if (m_menu->accessibleName() != menuLabel) {
        m_menu->setAccessibleName(menuLabel);
        m_menu->setToolTip(Kit::tooltip(menuLabel));
    }
}

// ---- TokenForm ------------------------------------------------------------------------------

TokenForm::TokenForm(const Fields& fields, DashboardLink* link, std::function<void()> save,
                     std::function<void()> cancel, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    // m_edited is looked up when the signal arrives, so it may be set after the form is built, or
    // not at all.
    const auto edited = [this] {
        if (m_edited)
            m_edited();
    };
    // Each connection stores its own copy of save. Fields must therefore be added before save is
    // moved into the Save button further down; after that the copy would be of a moved-from
    // function. Submitting calls it without a check, so save must not be empty.
    const auto addField = [&](InputField* field) {
        connect(field, &InputField::edited, this, edited);
        connect(field, &InputField::submitted, this, save);
        stack->addWidget(field);
    };
    if (fields.namePlaceholder) {
        m_name = new InputField("tag", *fields.namePlaceholder);
        // The starting name goes in before addField connects the signals, so it cannot be reported
        // as an edit.
        m_name->edit()->setText(fields.name);
        addField(m_name);
    }
    if (fields.tokenPlaceholder) {
        m_token = new TokenField(*fields.tokenPlaceholder);
        addField(m_token);
    }

    m_errorBox = new QWidget;
    auto* errorInset = new QVBoxLayout(m_errorBox);
    errorInset->setContentsMargins(2, 0, 2, 0);
    m_error = new Kit::TextFlow(QString(), Kit::font(12), HL::red);
    m_error->setMaximumLines(2);
    errorInset->addWidget(m_error);
    m_errorBox->hide();
    stack->addWidget(m_errorBox);

    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 2, 0, 0);
    line->setSpacing(8);
    // The form takes over the link in either case. It is laid out only beside a token field; a
    // form with just a name schedules it for deletion and leaves m_link alone, so the caller must
    // not keep using the pointer.
    if (fields.tokenPlaceholder && link) {
        m_link = link;
        line->addWidget(link);
    } else if (link) {
        link->deleteLater();
    }
    line->addStretch(1);
    m_cancel = new HLButton(QStringLiteral("Cancel"), {.small = true}, std::move(cancel));
    m_save =
        new HLButton(QStringLiteral("Save"), {.primary = true, .small = true}, std::move(save));
    line->addWidget(m_cancel);
    line->addWidget(m_save);
    stack->addWidget(buttons);
    // As tall as its width needs: a fixed height would hold the error to the one line of the
    // size hint and cut its second line.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QLineEdit* TokenForm::nameEdit() const {
    return m_name ? m_name->edit() : nullptr;
}

QLineEdit* TokenForm::tokenEdit() const {
    return m_token ? m_token->edit() : nullptr;
}

QString TokenForm::nameDraft() const {
    return m_name ? m_name->text() : QString();
}

// An absent field and an empty one both give an empty string; tokenEdit tells them apart by
// returning null.
QString TokenForm::draft() const {
    return m_token ? m_token->text() : QString();
}

// Clearing the error hides the box but leaves the old text in it, so the same error coming back
// needs only the box shown again.
void TokenForm::setError(const std::optional<QString>& error) {
    if (error && m_error->text() != *error)
        m_error->setPlainText(*error);
    // Hidden while there is an error, or present while there is none: equality means the state is
    // wrong and has to flip.
    if (m_errorBox->isHidden() == error.has_value())
        m_errorBox->setVisible(error.has_value());
}

// saving changes only the title. The caller must pass enabled as false during a save, as
// SettingsView::formLook does.
void TokenForm::setSaveState(bool saving, bool enabled) {
    m_save->setTitle(saving ? QStringLiteral("Checking\u2026") : QStringLiteral("Save"));
    if (m_save->isEnabled() != enabled)
        m_save->setEnabled(enabled);
}

// The name field comes first when the form has both; with neither field the focus stays where it
// was.
void TokenForm::focusFirst() {
    if (m_name)
        m_name->edit()->setFocus(Qt::OtherFocusReason);
    else if (m_token)
        m_token->edit()->setFocus(Qt::OtherFocusReason);
}

// ---- PermissionRow --------------------------------------------------------------------------

PermissionRow::Look PermissionRow::look(CapState state, bool pending) {
    // Known rights return at once; only unknown leaves the switch and depends on pending. The ring
    // marks the tags for a right that is missing or unverified.
    switch (state) {
    case CapState::read:
        return {"checkmark", HL::ink, false, QStringLiteral("Read"), false};
    case CapState::edit:
        return {"checkmark", HL::ink, false, QStringLiteral("Edit"), false};
    case CapState::none:
        return {"xmark", HL::faint, false, QStringLiteral("Not granted"), true};
    case CapState::unknown:
        break;
    }
    // No tag text is needed here, because setLook shows the checking pill in the tag's place.
    if (pending)
        return {"questionmark", HL::faint, true, QString(), false};
    return {"questionmark", HL::ink, false, QStringLiteral("Unverified"), true};
}

PermissionRow::PermissionRow(const QString& title, CheckingTag::Clock clock, QWidget* parent)
    : HLRow(34, {}, parent)
    , m_title(title) {
    m_glyph = new SymbolView("questionmark", 11, HL::ink, QFont::Medium, QSize(16, 16));
    auto* text = new Kit::TextLine(title, Kit::font(13, QFont::Medium), HL::ink);
    text->setExpanding(true);
    m_tag = new Tag(QString());
    m_checking = new CheckingTag(std::move(clock));
    // The tag and the checking pill share the trailing place; starting with one hidden keeps the
    // rule that setLook maintains.
    m_checking->hide();
    add(m_glyph);
    add(text, 1);
    add(m_tag);
    add(m_checking);
    setAccessibleName(title);
}

void PermissionRow::setLook(const Look& shown) {
    m_glyph->setSymbol(shown.glyph);
    m_glyph->setColor(shown.color);
    // While checking, the hidden tag keeps its former text and ring; they are rewritten before it
    // is shown again.
    if (!shown.checking) {
        m_tag->setText(shown.tag);
        if (m_tag->ring() != shown.ring)
            m_tag->setStyle({.ring = shown.ring});
    }
    // The tag should be hidden exactly when checking is true, so a difference means it must flip.
    // The pill below is its opposite, which is why that test uses equality.
    if (m_tag->isHidden() != shown.checking)
        m_tag->setVisible(!shown.checking);
    if (m_checking->isHidden() == shown.checking)
        m_checking->setVisible(shown.checking);
}
