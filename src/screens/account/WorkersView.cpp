/*
 * Turns the store's Workers data into plain row values and shows them in three list sections.
 * Showing the screen starts an unforced load in the store; `sync` reads the store, has the static
 * `look` work out a complete value without touching a widget, and hands it to `apply`, which
 * writes it to the widgets made once in the constructor. `kTitles`, `Look::sections` and `m_parts`
 * are matched by index alone, so their order must stay the same.
 */
#include "screens/account/WorkersView.h"

#include "access/Fmt.h"
#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Headers.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/PlainText.h"
#include "kit/RowDecor.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"
#include "screens/account/Parts.h"

#include <QBoxLayout>

using namespace AccountParts;

namespace {

const QString kDot = QStringLiteral(" \u00b7 ");
const std::array<QString, 3> kTitles{QStringLiteral("Workers \u00b7 24h"), QStringLiteral("Pages"),
                                     QStringLiteral("Tunnels")};

// Calls `row` once per item in order, so the rows keep the order of the data and the count equals
// their number. An empty vector gives "0" and no rows, which `apply` shows as "None".
template <class T, class F> WorkersView::Rows sectionOf(const std::vector<T>& items, F row) {
    WorkersView::Rows section{QString::number(items.size()), {}};
    section.rows.reserve(items.size());
    for (const T& item : items)
        section.rows.push_back(row(item));
    return section;
}

} // namespace

// The test keeps a worker without requests from dividing by zero; its rate of 0 is then not
// flagged either.
double WorkersView::errorRate(const WorkerRow& worker) {
    return worker.requests > 0 ? worker.errors / worker.requests * 100 : 0;
}

// Rates strictly between 0 and 0.1 get two decimals: 0.04 reads "0.04%", where one decimal would
// round it to "0.0%".
QString WorkersView::rateText(double rate) {
    return Fmt::fixed(rate, rate > 0 && rate < 0.1 ? 2 : 1) + QStringLiteral("%");
}

Kit::ListRow WorkersView::workerRow(const WorkerRow& worker) {
    QString subtitle = Fmt::compact(worker.requests) + QStringLiteral(" requests");
    // One decimal below 10 ms, none from there on: 3.27 reads "3.3 ms p50", 42.6 reads "43 ms
    // p50". Without a median the subtitle ends after the requests.
    if (worker.p50ms)
        subtitle += kDot + Fmt::fixed(*worker.p50ms, *worker.p50ms < 10 ? 1 : 0) +
                    QStringLiteral(" ms p50");
    // The flag compares the unrounded rate, not the tag's text: 1.04 reads "1.0%" and is still
    // flagged.
    const double rate = errorRate(worker);
    Kit::RowDecor decor;
    decor.symbol = "bolt";
    decor.tag = rateText(rate);
    decor.warn = rate > 1; // exactly 1 % is not flagged
    return Kit::ListRow{worker.name, Kit::oneLine(worker.name), subtitle, QString(),
                        Kit::DecorPainter::data(decor)};
}

Kit::ListRow WorkersView::pageRow(const PageRow& page, const QDateTime& now) {
    // The dot asks "failed" first, the word "building" first: a failed build in progress shows
    // a red dot and the word "building".
    Kit::RowDecor decor;
    decor.dot = page.failed ? HL::red : page.building ? HL::amber : HL::emerald;
    decor.tag = page.production ? QStringLiteral("Production") : QStringLiteral("Preview");
    decor.ring = page.production;
    // The age is worked out only for a page that is neither building nor failed.
    const QString state = page.building ? QStringLiteral("building")
                          : page.failed
                              ? QStringLiteral("failed")
                              : QStringLiteral("deployed ") + Fmt::ago(page.deployed, now);
    return Kit::ListRow{page.name, Kit::oneLine(page.name),
                        Kit::oneLine(page.branch) + kDot + state, QString(),
                        Kit::DecorPainter::data(decor)};
}

Kit::ListRow WorkersView::tunnelRow(const TunnelRow& tunnel) {
    Kit::RowDecor decor;
    // The comparison is exact and case-sensitive; a status other than these two gets the faint
    // dot, while the subtitle still names it.
    decor.dot = tunnel.status == QLatin1String("healthy")    ? HL::emerald
                : tunnel.status == QLatin1String("degraded") ? HL::amber
                                                             : HL::faint;
    if (tunnel.version)
        decor.tag = Kit::oneLine(QStringLiteral("cloudflared ") + *tunnel.version);
    const QString subtitle =
        Kit::oneLine(Fmt::capitalized(tunnel.status)) + kDot + QString::number(tunnel.connectors) +
        (tunnel.connectors == 1 ? QStringLiteral(" connector") : QStringLiteral(" connectors"));
    // The id goes first here, where workers and pages pass their name, so tunnels that share a
    // name still differ in this field.
    return Kit::ListRow{tunnel.id, Kit::oneLine(tunnel.name), subtitle, QString(),
                        Kit::DecorPainter::data(decor)};
}

// The error is copied whether or not a value is held, so a failed reload shows its note above the
// rows already there. The body text appears only when there is neither value nor error.
WorkersView::Look WorkersView::look(const Loadable<WorkersData>& workers,
                                    const std::optional<Account>& account, const QDateTime& now) {
    Look look;
    look.error = workers.error;
    if (const std::optional<WorkersData>& value = workers.value) {
        if (value->analyticsError)
            look.analyticsError =
                QStringLiteral("Worker analytics unavailable: ") + *value->analyticsError;
        look.sections = std::array<Rows, 3>{
            sectionOf(value->workers, &WorkersView::workerRow),
            sectionOf(value->pages, [&now](const PageRow& p) { return pageRow(p, now); }),
            sectionOf(value->tunnels, &WorkersView::tunnelRow),
        };
    } else if (!workers.error) {
        // Without an account nothing is ever loaded: say so rather than wait for ever.
        look.bodyText =
            account ? QStringLiteral("Loading\u2026") : QStringLiteral("No account available.");
    }
    // Without an account this is just "/workers-and-pages", the path the constructor gives the
    // link.
    look.dashboardPath = (account ? account->id : QString()) + QStringLiteral("/workers-and-pages");
    return look;
}

// Each widget must exist before `apply` runs, since it uses them without null checks. The sections
// start hidden because nothing is known yet.
WorkersView::WorkersView(ScreenContext context, QWidget* parent)
    : ScreenView(std::move(context), parent) {
    Screen* frame = setScaffold(
        makeTopHeader(QStringLiteral("Workers "), QStringLiteral("and Pages")), makeAccountTabs(2));

    m_error = hiddenErrorNote();
    frame->addContent(m_error);
    m_analytics = hiddenErrorNote();
    frame->addContent(m_analytics);
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        m_parts[i] = section(kTitles[i]);
        m_parts[i].box->hide();
        frame->addContent(m_parts[i].box);
    }
    m_bodyText = new BodyText(20);
    frame->addContent(m_bodyText);

    frame->addFooter(new FooterNote(QStringLiteral("Error rate over 1% is flagged"), false), 1);
    m_link = makeDashboardLink(QStringLiteral("Open Workers"), QStringLiteral("/workers-and-pages"),
                               {.small = true});
    frame->addFooter(m_link);
}

// `i` must be 0 to 2, in the order of `kTitles`; it is not checked, here or in the two getters
// below.
SectionLabel* WorkersView::sectionLabel(int i) const {
    return m_parts[std::size_t(i)].label;
}

Kit::PaintedList* WorkersView::sectionList(int i) const {
    return m_parts[std::size_t(i)].list;
}

BodyText* WorkersView::noneText(int i) const {
    return m_parts[std::size_t(i)].text;
}

void WorkersView::appeared() {
    run(load(guard(this)), QStringLiteral("Loading Workers, Pages and Tunnels"));
}

// Nothing is handed back to the view: the result reaches the screen through `sync`, which reads
// the store.
QCoro::Task<> WorkersView::load(TaskGuard<WorkersView> self) {
    co_await self.store->loadWorkers(false);
}

void WorkersView::sync() {
    apply(look(store().workers(), store().account(), now()));
}

void WorkersView::apply(const Look& look) {
    showError(m_error, look.error);
    showError(m_analytics, look.analyticsError);
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        Section& part = m_parts[i];
        // Without sections the box is hidden and the rest skipped, so its label and list keep
        // their old contents unseen.
        setShown(part.box, look.sections.has_value());
        if (!look.sections)
            continue;
        const Rows& shown = (*look.sections)[i];
        part.label->setTexts(kTitles[i], shown.count);
        part.text->setText(shown.rows.empty() ? std::optional<QString>(QStringLiteral("None"))
                                              : std::nullopt);
        setShown(part.list, !shown.rows.empty());
        // Set even when empty, so that a hidden list does not hold on to earlier rows.
        part.list->setRows(shown.rows);
    }
    m_bodyText->setText(look.bodyText);
    m_link->setPath(look.dashboardPath);
}
