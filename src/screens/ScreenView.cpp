/*
 * Carries the machinery screens share: syncing with the store, appearance, keyed loaders, kit
 * parts and access to the seams. The factories register a sync function for parts that show store
 * values, and refresh() runs those before the screen's own sync(). appear() opens a new round of
 * keyed starts, and startKeyed() drops repeats within it and defers the rest to the event loop.
 * The callbacks given to kit parts hold the seams by shared pointer, so they don't depend on the
 * screen's context.
 */
#include "screens/ScreenView.h"

#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Palette.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Text.h"
#include "kit/Titles.h"

#include <QBoxLayout>
#include <QTimer>

ScreenView::ScreenView(ScreenContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    setFixedSize(Screen::kWidth, Screen::kHeight);
}

ScreenView::~ScreenView() = default;

QPointer<AppStore> ScreenView::storePointer() const {
    return QPointer<AppStore>(m_context.store);
}

void ScreenView::refresh() {
    // A follower whose widget was deleted is skipped, since its function may hold a raw pointer to
    // it. A sync function must not call followStore(): growing the vector would invalidate this
    // loop.
    for (const Follower& follower : m_followers)
        if (follower.part)
            follower.sync();
    sync();
}

void ScreenView::appear() {
    if (m_onScreen)
        return; // still on screen: not shown again
    // Both lines must come before appeared(): startKeyed() refuses to start while the flag is
    // false, and keys left from the last appearance would keep the same loaders from running
    // again.
    m_onScreen = true;
    m_started.clear();
    appeared();
}

void ScreenView::disappear() {
    m_onScreen = false;
}

void ScreenView::startKeyed(const QString& slot, const QString& key, std::function<void()> start) {
    if (!m_onScreen)
        return; // the next appearance starts it
    const auto found = m_started.find(slot);
    if (found != m_started.end() && found->second == key)
        return;
    // The key is noted when the start is queued, not when it runs, so a second call in the same
    // turn is dropped too. Only the last key per slot is kept: keys "1", "1", "2", "1" under one
    // slot queue three starts.
    m_started[slot] = key;
    // A turn later: never inside the root's pass, whatever the task writes before it suspends.
    const QPointer<ScreenView> self(this);
    // The screen may have been hidden since the start was queued, so the flag is checked again
    // when the timer fires.
    QTimer::singleShot(0, this, [self, start = std::move(start)] {
        if (self && self->m_onScreen)
            start();
    });
}

// ---- Building -------------------------------------------------------------------------------

Screen* ScreenView::setScaffold(QWidget* header, QWidget* tabs) {
    Q_ASSERT(!m_scaffold);
    // Made without a parent; adding it to the layout installed on this screen makes it the
    // screen's child, deleted with it.
    m_scaffold = new Screen(header, tabs);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    fill->addWidget(m_scaffold);
    return m_scaffold;
}

void ScreenView::followStore(QWidget* part, std::function<void()> sync) {
    m_followers.push_back({QPointer<QWidget>(part), std::move(sync)});
}

TopHeader* ScreenView::makeTopHeader(const QString& plain, const QString& accent) {
    auto* header = new TopHeader(m_context.store, plain, accent);
    const std::shared_ptr<const Seams> seams = m_context.seams;
    header->setUrlOpener([seams](const QUrl& url) { seams->openUrl(url); });
    // The raw pointer is enough here because refresh() calls this only while the header lives.
    followStore(header, [header] { header->sync(); });
    return header;
}

AccountTabs* ScreenView::makeAccountTabs(int current) {
    return new AccountTabs(m_context.store, current);
}

DashboardLink* ScreenView::makeDashboardLink(const QString& title, const QString& path,
                                             Kit::LinkOptions options) {
    auto* link = new DashboardLink(title, path, options);
    const std::shared_ptr<const Seams> seams = m_context.seams;
    link->setOpener([seams](const QUrl& url) { seams->openUrl(url); });
    return link;
}

UpdatedText* ScreenView::makeUpdatedText() {
    const std::shared_ptr<const Seams> seams = m_context.seams;
    auto* text = new UpdatedText(store().lastUpdated(), [seams] { return seams->now(); });
    // Held weakly, apart from the screen's context: once the store is gone the text keeps its last
    // date.
    const QPointer<AppStore> target(m_context.store);
    followStore(text, [text, target] {
        if (target)
            text->setDate(target->lastUpdated());
    });
    return text;
}

// ---- Seams ----------------------------------------------------------------------------------

int ScreenView::ask(const Alert& alert) {
    return seams().ask(this, alert);
}

std::optional<QString> ScreenView::chooseSaveFile(const SaveRequest& request) {
    return seams().saveFileName(this, request);
}

QAction* ScreenView::execMenu(QMenu* menu, const QPoint& at) {
    return seams().execMenu(menu, at);
}

void ScreenView::copyText(const QString& text) {
    seams().copyText(text);
}

void ScreenView::openUrl(const QUrl& url) {
    seams().openUrl(url);
}

QDateTime ScreenView::now() const {
    return seams().now();
}
