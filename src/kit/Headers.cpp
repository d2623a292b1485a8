/*
 * Builds the header bars on one shared row, in which each child goes after those added before it
 * and the title block alone stretches. TopHeader and DomainHeader need a live store while they are
 * built, since they ask it for its loading state, and end their constructors with sync(), which
 * copies store values into the widgets. User actions run the other way, as calls on the store held
 * through a QPointer, and show up in the bar at the next sync(). SubHeader knows no store: its
 * texts come through setters and Back runs the caller's function.
 */
#include "kit/Headers.h"

#include "core/AppStore.h"
#include "core/Detached.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Dashboard.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/PlainText.h"
#include "kit/Symbols.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace Kit {

QString profileLabel(const TokenProfile& profile) {
    if (!profile.name.isEmpty())
        return profile.name;
    return QStringLiteral("Token \u2022\u2022") + profile.tail;
}

// ---- HeaderBar ------------------------------------------------------------------------------

HeaderBar::HeaderBar(int leading, QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(leading, 12, 12, 10);
    m_row->setSpacing(8);
    // The fixed policy holds the bar to its layout's height: tall content may lift it above 52,
    // spare space in the window does not.
    setMinimumHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HeaderBar::add(QWidget* child) {
    m_row->addWidget(child, 0, Qt::AlignVCenter);
}

QVBoxLayout* HeaderBar::addTitleBlock() {
    auto* block = new QWidget;
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    // add() gives its children stretch 0, so this block with stretch 1 takes the spare width. The
    // call's place among the add() calls decides what stands before and after the title.
    m_row->addWidget(block, 1, Qt::AlignVCenter);
    return stack;
}

// ---- Badge and menu label -------------------------------------------------------------------

Badge::Badge(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(28, 28);
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillRounded(painter, QRectF(rect()), 8, HL::stone);
    drawSymbol(painter, QRectF(rect()), "cloud", 13, HL::ink);
}

namespace {

// Inside MenuLabel the name font means QWidget::font(), which hides Kit::font, so the face is made
// in this free function.
QFont menuLabelFont() {
    return font(12);
}

constexpr qreal kChevronPoints = 8;
constexpr qreal kChevronGap = 4;

} // namespace

MenuLabel::MenuLabel(QWidget* parent)
    : QAbstractButton(parent) {
    setFont(menuLabelFont());
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Switch account or token"));
    // Maximum lets a layout squeeze the label below its hint, down to minimumSizeHint(), but not
    // widen it; paintEvent() elides the text to match.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void MenuLabel::setLabel(const QString& label) {
    if (label == m_label)
        return;
    m_label = label;
    // The width hint depends on the text; without this the layout would keep the old width and cut
    // a longer label.
    updateGeometry();
    update();
}

QSize MenuLabel::sizeHint() const {
    const QSizeF chevron = symbolSize("chevron.up.chevron.down", kChevronPoints);
    // Rounding up keeps a lost fraction of a pixel from eliding the text: 50.3 of text, 4 of gap
    // and a chevron 6 wide give 61, not 60.
    return QSize(int(std::ceil(textWidth(font(), m_label) + kChevronGap + chevron.width())),
                 int(std::ceil(std::max(lineMetrics(font()).height(), chevron.height()))));
}

QSize MenuLabel::minimumSizeHint() const {
    const QSizeF chevron = symbolSize("chevron.up.chevron.down", kChevronPoints);
    return QSize(int(std::ceil(kChevronGap + chevron.width())), sizeHint().height());
}

void MenuLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF chevron = symbolSize("chevron.up.chevron.down", kChevronPoints);
    const QString text = elide(font(), m_label, width() - kChevronGap - chevron.width());
    const LineMetrics lm = lineMetrics(font());
    painter.setPen(HL::muted);
    // Centres the line box, then goes down by the ascent to the baseline: at height 16 with ascent
    // 11 and descent 3 that is 1 + 11 = 12.
    drawText(painter, QPointF(0, (height() - lm.height()) / 2 + lm.ascent), font(), text);
    const qreal x = textWidth(font(), text) + kChevronGap;
    drawSymbol(painter, QRectF(x, 0, chevron.width(), height()), "chevron.up.chevron.down",
               kChevronPoints, HL::muted, QFont::Medium);
}

// ---- Shared buttons -------------------------------------------------------------------------

IconButton* refreshButton(AppStore* store) {
    // The button may outlive the store; the pointer then turns null and a click does nothing.
    const QPointer<AppStore> target(store);
    return new IconButton("arrow.clockwise", QStringLiteral("Refresh"), store->loading(), [target] {
        if (target)
            detach(target->refreshAll(), QStringLiteral("Refresh"));
    });
}

IconButton* settingsButton(AppStore* store) {
    const QPointer<AppStore> target(store);
    return new IconButton("slider.horizontal.3", QStringLiteral("Settings"), false, [target] {
        if (!target)
            return;
        // The current route is recorded before setRoute() replaces it; the other way round
        // Settings would be its own return.
        target->setSettingsReturn(target->route());
        target->setRoute(route::Settings{});
    });
}

} // namespace Kit

// ---- TopHeader ------------------------------------------------------------------------------

TopHeader::TopHeader(AppStore* store, const QString& plain, const QString& accent, QWidget* parent)
    : Kit::HeaderBar(14, parent)
    , m_store(store)
    , m_title(new TitleText(plain, accent))
    , m_menu(new Kit::MenuLabel)
    , m_refresh(Kit::refreshButton(store))
    , m_settings(Kit::settingsButton(store)) {
    add(new Kit::Badge);
    QVBoxLayout* block = addTitleBlock();
    block->addWidget(m_title);
    block->addWidget(m_menu, 0, Qt::AlignLeft);
    add(m_refresh);
    add(m_settings);

    connect(m_menu, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = accountPopup(this);
        // popup() returns at once, so the menu frees itself on closing; otherwise one menu per
        // click would pile up under the header until it is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_menu->mapToGlobal(QPoint(0, m_menu->height() + 2)));
    });
    sync();
}

QString TopHeader::accountLabel(const AppStore& store) {
    if (const auto profile = store.activeProfile())
        return Kit::profileLabel(*profile);
    if (const auto account = store.account())
        return account->name;
    return QStringLiteral("Cloudflare");
}

QMenu* TopHeader::accountPopup(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setFont(Kit::font(13));
    if (!m_store)
        return menu;
    const QPointer<AppStore> store(m_store);
    const auto& profiles = m_store->prefs().profiles;
    const auto check = Kit::symbolIcon("checkmark", HL::ink);
    // A lone profile leaves nothing to switch to, so the section starts at two; the accounts below
    // follow the same rule.
    if (profiles.size() >= 2) {
        menu->addSection(QStringLiteral("API tokens"));
        const auto active = m_store->activeProfile();
        for (const TokenProfile& profile : profiles) {
            QAction* item = menu->addAction(Kit::menuText(Kit::profileLabel(profile)));
            if (active && active->id == profile.id)
                item->setIcon(check);
            // The handler runs after this loop has ended, so it takes a copy of the id instead of
            // a reference into the profile list.
            const QString id = profile.id;
            connect(item, &QAction::triggered, menu, [store, id] {
                if (store)
                    detach(store->activate(id, false), QStringLiteral("Switching token"));
            });
        }
    }
    const auto& accounts = m_store->accounts();
    if (accounts.size() >= 2) {
        // With two profiles or more the heading ties the accounts to the token in use; with one
        // profile and three accounts it is plain "Accounts".
        menu->addSection(profiles.size() >= 2 ? QStringLiteral("Accounts for this token")
                                              : QStringLiteral("Accounts"));
        const auto selected = m_store->account();
        for (const Account& account : accounts) {
            QAction* item = menu->addAction(Kit::menuText(account.name));
            if (selected && selected->id == account.id)
                item->setIcon(check);
            connect(item, &QAction::triggered, menu, [store, account] {
                if (store)
                    store->selectAccount(account);
            });
        }
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Add API token\u2026")), &QAction::triggered, this,
            &TopHeader::openAddToken);
    connect(menu->addAction(QStringLiteral("Create token on Cloudflare \u2197")),
            &QAction::triggered, menu,
            [this] { Kit::openDashboard(QStringLiteral("profile/api-tokens"), m_opener); });
    return menu;
}

void TopHeader::openAddToken() {
    if (!m_store)
        return;
    // From Settings itself the earlier return route is kept, or leaving Settings would lead back
    // to Settings.
    if (!std::holds_alternative<route::Settings>(m_store->route()))
        m_store->setSettingsReturn(m_store->route());
    m_store->setAddingToken(true);
    m_store->setRoute(route::Settings{});
}

void TopHeader::sync() {
    if (!m_store)
        return;
    m_menu->setLabel(accountLabel(*m_store));
    m_refresh->setSpinning(m_store->loading());
}

// ---- DomainHeader ---------------------------------------------------------------------------

DomainHeader::DomainHeader(AppStore* store, Zone zone, QWidget* parent)
    : Kit::HeaderBar(12, parent)
    , m_store(store)
    , m_zone(std::move(zone))
    , m_title(new TitleText({}, {}))
    , m_dot(new Dot(HL::emerald))
    , m_status(new Kit::TextLine({}, Kit::font(12), HL::muted))
    , m_refresh(Kit::refreshButton(store)) {
    const QPointer<AppStore> target(store);
    add(new IconButton("chevron.left", QStringLiteral("Back to domains"), false, [target] {
        if (target)
            target->setRoute(route::Domains{});
    }));
    QVBoxLayout* block = addTitleBlock();
    block->addWidget(m_title);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(m_dot, 0, Qt::AlignVCenter);
    line->addWidget(m_status, 1);
    block->addLayout(line);
    add(m_refresh);
    add(Kit::settingsButton(store));
    sync();
}

void DomainHeader::setZone(Zone zone) {
    m_zone = std::move(zone);
    sync();
}

// "shop.test" gives "shop" and ".test", "a.shop.test" gives "a" and ".shop.test"; a name without a
// dot is all plain, with an empty accent.
std::pair<QString, QString> DomainHeader::splitName(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

QString DomainHeader::planName(const Zone& zone) {
    // Both the plan and its name may be absent. "Pro Website" becomes "Pro"; the match is
    // case-sensitive and removes the words wherever they occur.
    QString name = zone.plan && zone.plan->name ? *zone.plan->name : QStringLiteral("Free");
    name.replace(QStringLiteral(" Website"), QString());
    // statusText() adds its own " plan"; a name such as "Pro Plan" would otherwise read "Pro Plan
    // plan".
    name.replace(QStringLiteral(" Plan"), QString());
    return name;
}

QString DomainHeader::statusText(const Zone& zone) {
    return ZoneStatus::word(zone) + QStringLiteral(" \u00b7 ") + planName(zone) +
           QStringLiteral(" plan");
}

void DomainHeader::sync() {
    const auto [plain, accent] = splitName(m_zone.name);
    m_title->setTitle(plain, accent);
    m_status->setText(statusText(m_zone));
    // The title and status need only the zone and are refreshed even without a store; the dot and
    // the button then keep their last state.
    if (m_store) {
        m_dot->setColor(ZoneStatus::color(m_zone, certOf(*m_store, m_zone.id)));
        m_refresh->setSpinning(m_store->loading());
    }
}

// ---- SubHeader ------------------------------------------------------------------------------

SubHeader::SubHeader(const QString& plain, const QString& accent, std::optional<QString> trailing,
                     bool mono, std::function<void()> onBack, QWidget* parent)
    : Kit::HeaderBar(12, parent)
    , m_title(new TitleText(plain, accent))
    , m_trailing(new Kit::TextLine(
          {}, Kit::font(12, QFont::Normal, mono ? Kit::Design::mono : Kit::Design::standard),
          HL::muted))
    , m_back(new IconButton("chevron.left", QStringLiteral("Back"), false, std::move(onBack))) {
    add(m_back);
    QVBoxLayout* block = addTitleBlock();
    block->addWidget(m_title);
    block->addWidget(m_trailing);
    m_trailing->setExpanding(true);
    // The monospaced face's line is a point taller: the line keeps the system face's height, so
    // that the bar is as high as the other header bars.
    m_trailing->setFixedHeight(int(std::ceil(Kit::lineMetrics(Kit::font(12)).height())));
    setTrailing(std::move(trailing));
}

void SubHeader::setTitle(const QString& plain, const QString& accent) {
    m_title->setTitle(plain, accent);
}

void SubHeader::setTrailing(std::optional<QString> trailing) {
    // No value hides the line, while a present but empty string keeps it shown at its fixed
    // height, so the title does not move.
    m_trailing->setText(trailing.value_or(QString()));
    m_trailing->setVisible(trailing.has_value());
}
