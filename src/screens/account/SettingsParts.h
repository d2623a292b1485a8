#pragma once

// The pieces the settings screen is made of: the caption line over a section with a value at its
// end, a token profile's row, the token forms and a permission row. Each shows what it is given
// and reports clicks through the callbacks its owner passes; none reads the store.

#include "access/Prefs.h"
#include "access/Values.h"
#include "kit/Cards.h"
#include "kit/Pills.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

class DashboardLink;
class HLButton;
class InputField;
class MenuButton;
class QLineEdit;
class TokenField;

namespace Kit {
class TextFlow;
}

// A section of the screen: its parts stacked without spacing, each as wide as the section.
QWidget* sectionOf(const QList<QWidget*>& parts);
// The widget inside margins of its own (left, top, right, bottom).
QWidget* inset(QWidget* widget, int left, int top, int right, int bottom);

// A caption in the section labels' face at the leading edge and a value at the trailing edge, in
// the same face with a tracking of its own, both shown as written; inset 2 at the sides and 6 at
// the bottom.
class CaptionLine : public QWidget {
    Q_OBJECT
public:
    explicit CaptionLine(qreal valueTracking, QWidget* parent = nullptr);

    void setTexts(const QString& caption, const QString& value);
    void setValueColor(const QColor& color);
    Kit::TextLine* caption() const { return m_caption; }
    Kit::TextLine* value() const { return m_value; }

private:
    Kit::TextLine* m_caption;
    Kit::TextLine* m_value;
};

// One token profile: its state glyph and label over eight bullets and its tail, which together
// take a click (switch to it), then the "…" that opens its menu.
class ProfileRow : public HLRow {
    Q_OBJECT
public:
    // How the row shows a profile and its state.
    struct Look {
        QString id;     // the profile's
        QString label;  // `Kit::profileLabel`: its name, or the tail's
        QString masked; // eight bullets and the tail
        Kit::Symbol glyph;
        QColor color;
        QString tooltip;
        bool operator==(const Look&) const = default;
    };
    static Look look(const TokenProfile& profile, bool active, std::optional<bool> tokenValid);

    ProfileRow(const QString& id, std::function<void(const QString& id)> select,
               std::function<void(const QString& id, QWidget* from)> openMenu,
               QWidget* parent = nullptr);

    // Shows the profile (compares before it writes); the look's id is the row's.
    void setLook(const Look& shown);

    const QString& id() const { return m_id; }
    QAbstractButton* selector() const { return m_selector; }
    MenuButton* menuButton() const { return m_menu; }
    SymbolView* glyph() const { return m_glyph; }
    RowText* text() const { return m_text; }

private:
    QString m_id;
    QAbstractButton* m_selector;
    SymbolView* m_glyph;
    RowText* m_text;
    MenuButton* m_menu;
};

// A token form: a name field, a token field or both, the store's message under them, and
// "Create token" (forms with a token field), "Cancel" and "Save". Return in either field saves.
class TokenForm : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        std::optional<QString> namePlaceholder;  // no name field without one
        std::optional<QString> tokenPlaceholder; // no token field without one
        QString name;                            // what the name field starts with
    };

    // `link` is the "Create token" link, shown when there is a token field.
    TokenForm(const Fields& fields, DashboardLink* link, std::function<void()> save,
              std::function<void()> cancel, QWidget* parent = nullptr);

    QString nameDraft() const;
    QString draft() const;

    void setError(const std::optional<QString>& error);
    // "Checking…" while a token is being saved, else "Save"; enabled as told.
    void setSaveState(bool saving, bool enabled);
    // Runs whenever the user changes an input.
    void setOnEdited(std::function<void()> edited) { m_edited = std::move(edited); }
    // Puts the cursor in the first field.
    void focusFirst();

    InputField* nameField() const { return m_name; }
    TokenField* tokenField() const { return m_token; }
    // The line edits of the two fields; null for a field the form does not have.
    QLineEdit* nameEdit() const;
    QLineEdit* tokenEdit() const;
    Kit::TextFlow* errorText() const { return m_error; }
    HLButton* saveButton() const { return m_save; }
    HLButton* cancelButton() const { return m_cancel; }
    DashboardLink* link() const { return m_link; }

private:
    InputField* m_name = nullptr;
    TokenField* m_token = nullptr;
    Kit::TextFlow* m_error;
    QWidget* m_errorBox;
    DashboardLink* m_link = nullptr;
    HLButton* m_cancel;
    HLButton* m_save;
    std::function<void()> m_edited;
};

// One right of the token: its glyph, its title and its state as a pill, or the checking pill
// while the state is still being found out.
class PermissionRow : public HLRow {
    Q_OBJECT
public:
    struct Look {
        Kit::Symbol glyph;
        QColor color;
        bool checking = false; // the checking pill instead of a tag
        QString tag;
        bool ring = false;
        bool operator==(const Look&) const = default;
    };
    // `pending`: the state is unknown and a refresh or probe is running.
    static Look look(CapState state, bool pending);

    PermissionRow(const QString& title, CheckingTag::Clock clock, QWidget* parent = nullptr);

    void setLook(const Look& shown);

    const QString& title() const { return m_title; }
    SymbolView* glyph() const { return m_glyph; }
    Tag* tag() const { return m_tag; }
    CheckingTag* checking() const { return m_checking; }

private:
    QString m_title;
    SymbolView* m_glyph;
    Tag* m_tag;
    CheckingTag* m_checking;
};
