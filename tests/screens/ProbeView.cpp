/*
 * Puts a small screen in place of the domain list and lets a test's hooks run at each stage of its
 * life. The factory builds the probe for the domains route and leaves other routes to RootView;
 * the probe then counts its syncs and appearances, updating its own state before it calls the
 * matching hook.
 */
#include "ProbeView.h"

#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Headers.h"
#include "kit/Screen.h"
#include "kit/Titles.h"
#include "screens/RootView.h"

ProbeView::ProbeView(ScreenContext context, const Hooks& hooks)
    : ScreenView(std::move(context))
    , m_hooks(hooks)
    , m_edit(new QLineEdit)
    , m_button(new QPushButton(QStringLiteral("Go"))) {
    Screen* frame =
        setScaffold(makeTopHeader(QStringLiteral("Probe "), QStringLiteral("view")), nullptr);
    m_edit->setObjectName(QStringLiteral("probe-edit"));
    frame->addContent(m_edit);
    frame->addContent(m_button);
    m_updated = makeUpdatedText();
    m_link = makeDashboardLink(QStringLiteral("Dashboard"), QStringLiteral("a/acmestudio.dev"),
                               {.small = true});
    frame->addFooter(m_updated, 1);
    frame->addFooter(m_link);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // Called through a local copy, which outlives the view should the hook delete it.
        if (const auto clicked = m_hooks.clicked)
            clicked(*this);
    });
    // Runs last, so the hook finds every widget in place.
    if (m_hooks.built)
        m_hooks.built(*this);
}

void ProbeView::sync() {
    ++m_syncs;
    m_seenError = store().error();
    if (m_hooks.synced)
        m_hooks.synced(*this);
}

void ProbeView::appeared() {
    ++m_appearances;
    if (m_hooks.appeared)
        m_hooks.appeared(*this);
}

// Only the pointer is captured: the hooks must outlive the factory, and changes to them reach the
// next probe built.
RootView::Factory probeFactory(const ProbeView::Hooks* hooks) {
    return [hooks](const Resolution& resolution, const ScreenContext& context) -> ScreenView* {
        if (resolution.key.kind == ScreenKind::domains)
            return new ProbeView(context, *hooks);
        return RootView::makeScreen(resolution, context);
    };
}
