#pragma once

// The header bars every screen starts with: `TopHeader` (account-level screens, with the
// account and token menu), `DomainHeader` (the tabbed screens of one zone) and `SubHeader`
// (sub-screens with a Back button of their own). They do not listen to the store: the screen
// that shows a bar calls its `sync()` whenever the store changed, and the bar updates its
// widgets in place.

#include "access/Prefs.h"
#include "access/RestModels.h"
#include "kit/Dashboard.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class AppStore;
class Dot;
class IconButton;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;
class TitleText;

namespace Kit {
class TextLine;

// How every view names a token profile: its name, or "Token ••" and its tail when unnamed.
QString profileLabel(const TokenProfile& profile);

// The frame the bars share: children 8 points apart, inset 12 at the top and 10 at the bottom,
// `leading` at the leading edge and 12 at the trailing one, at least 52 points high; the title
// block in the middle takes the width the buttons leave.
class HeaderBar : public QWidget {
    Q_OBJECT
public:
    HeaderBar(int leading, QWidget* parent = nullptr);

    void add(QWidget* child);
    // Adds the title block and returns its stack (lines 1 point apart).
    QVBoxLayout* addTitleBlock();

private:
    QHBoxLayout* m_row;
};

// The 28 × 28 stone badge with the cloud symbol.
class Badge : public QWidget {
    Q_OBJECT
public:
    explicit Badge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The face of the account menu: its label text and an up-and-down chevron, muted.
class MenuLabel : public QAbstractButton {
    Q_OBJECT
public:
    explicit MenuLabel(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
};

// The Refresh and Settings buttons of the top and domain headers.
IconButton* refreshButton(AppStore* store);
IconButton* settingsButton(AppStore* store);

} // namespace Kit

class TopHeader : public Kit::HeaderBar {
    Q_OBJECT
public:
    TopHeader(AppStore* store, const QString& plain, const QString& accent,
              QWidget* parent = nullptr);

    // The menu's label: the active profile's label, else the account's name, else "Cloudflare".
    static QString accountLabel(const AppStore& store);
    // A new menu with the sections and items the store calls for now.
    QMenu* accountPopup(QWidget* parent = nullptr);
    Kit::MenuLabel* menuLabel() const { return m_menu; }
    IconButton* refresh() const { return m_refresh; }
    IconButton* settings() const { return m_settings; }
    // Where "Create token on Cloudflare ↗" opens its page; the default browser without one.
    void setUrlOpener(Kit::UrlOpener opener) { m_opener = std::move(opener); }

    // Shows the store as it is now: the menu's label and the Refresh button's dimming.
    void sync();

private:
    void openAddToken();

    QPointer<AppStore> m_store;
    Kit::UrlOpener m_opener;
    TitleText* m_title;
    Kit::MenuLabel* m_menu;
    IconButton* m_refresh;
    IconButton* m_settings;
};

class DomainHeader : public Kit::HeaderBar {
    Q_OBJECT
public:
    DomainHeader(AppStore* store, Zone zone, QWidget* parent = nullptr);

    // Shows another zone (or the same zone's newer value), then syncs.
    void setZone(Zone zone);
    const Zone& zone() const { return m_zone; }
    // Shows the store as it is now: the status dot (certificates) and the Refresh button.
    void sync();

    // The title's parts: the name before its first "." and the rest from that dot on.
    static std::pair<QString, QString> splitName(const QString& name);
    // The plan's name without " Website" and " Plan"; "Free" without a plan name.
    static QString planName(const Zone& zone);
    // The status line's text: the status word, " · ", the plan name and " plan".
    static QString statusText(const Zone& zone);

    TitleText* title() const { return m_title; }
    Dot* dot() const { return m_dot; }
    Kit::TextLine* status() const { return m_status; }
    IconButton* refresh() const { return m_refresh; }

private:
    QPointer<AppStore> m_store;
    Zone m_zone;
    TitleText* m_title;
    Dot* m_dot;
    Kit::TextLine* m_status;
    IconButton* m_refresh;
};

class SubHeader : public Kit::HeaderBar {
    Q_OBJECT
public:
    SubHeader(const QString& plain, const QString& accent, std::optional<QString> trailing,
              bool mono, std::function<void()> onBack, QWidget* parent = nullptr);

    void setTitle(const QString& plain, const QString& accent);
    void setTrailing(std::optional<QString> trailing);

    TitleText* title() const { return m_title; }
    Kit::TextLine* trailing() const { return m_trailing; }
    IconButton* back() const { return m_back; }

private:
    TitleText* m_title;
    Kit::TextLine* m_trailing;
    IconButton* m_back;
};
