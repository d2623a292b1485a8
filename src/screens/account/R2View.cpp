/*
 * Turns the store's R2 data into a screen in two steps. The static look computes every text, meter
 * share and list row as plain values, and apply writes them into widgets the constructor made
 * once. sync joins the two from the store's current state, while appeared starts the load that
 * fills the store. The widgets hold no data of their own that look depends on, so a new figure
 * needs a field in Look, a value in look and a line in apply.
 */
#include "screens/account/R2View.h"

#include "access/Fmt.h"
#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Meters.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/PlainText.h"
#include "kit/RowDecor.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"
#include "screens/account/Parts.h"

#include <QBoxLayout>

#include <algorithm>
#include <cmath>

using namespace AccountParts;

namespace {

// Decimal units: 10e9 bytes is the "10 GB" of the storage tile. The tile captions ("10 GB", "1M",
// "10M") and the divisor in freeTierPercent are written out separately, so a changed allowance has
// to be changed there too.
constexpr double kFreeBytes = 10e9;
constexpr double kFreeClassA = 1e6;
constexpr double kFreeClassB = 10e6;
const QString kDash = QStringLiteral("\u2014");

// Without a count the tile gets a dash and an empty meter. Otherwise the share is the plain
// quotient, 250,000 of 1e6 giving 0.25, and it is not capped here: 2e6 of 1e6 gives 2.
R2View::Ops ops(std::optional<double> count, double allowance) {
    if (!count)
        return {kDash, 0};
    return {Fmt::compact(*count), *count / allowance};
}

Kit::ListRow bucketRow(const R2Bucket& bucket, bool usageMissing) {
    Kit::RowDecor decor;
    decor.symbol = "cylinder";
    decor.chevron = true;
    // isPublic has three states: when it is unset the row carries no tag at all, rather than
    // claiming the bucket is private.
    if (bucket.isPublic) {
        decor.tag = *bucket.isPublic ? QStringLiteral("Public") : QStringLiteral("Private");
        decor.ring = *bucket.isPublic;
    }
    const QString subtitle = usageMissing
                                 ? QStringLiteral("Size unavailable")
                                 : Fmt::bytes(bucket.bytes) + QStringLiteral(" \u00b7 ") +
                                       Fmt::grouped(bucket.objects) + QStringLiteral(" objects");
    // The unaltered name goes first and its one-line form second; the click handler needs the
    // unaltered one, since openBucket looks for a bucket and not for a display text.
    return Kit::ListRow{bucket.name, Kit::oneLine(bucket.name), subtitle, QString(),
                        Kit::DecorPainter::data(decor)};
}

// Two texts at the ends of a row.
QWidget* spread(Kit::TextLine* left, Kit::TextLine* right) {
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    box->addWidget(left, 0, Qt::AlignVCenter);
    box->addStretch(1);
    box->addWidget(right, 0, Qt::AlignVCenter);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

} // namespace

// Rounds down to whole per cents, one per cent being 100,000,000 bytes: 2.9e9 gives 29, and
// 99,999,999 still gives 0. The negated test sends NaN to 0 along with zero and negative sizes.
int R2View::freeTierPercent(double bytes) {
    // From the whole bytes, in integers: 2.9e9 / 1e10 × 100 in floating point is 28.999…
    if (!(bytes > 0))
        return 0;
    // 999e8 is where the division below would reach 999. Stopping here also keeps huge or infinite
    // values away from the qint64 conversion, which is undefined for a double out of range.
    if (bytes >= 999e8)
        return 999;
    return int(qint64(bytes) / 100'000'000);
}

R2View::Look R2View::look(const Loadable<R2Data>& r2, const std::optional<Account>& account) {
    Look look;
    const std::optional<R2Data>& value = r2.value;
    // With a usage error the buckets are still listed, but their sizes and the totals count as
    // unknown.
    const bool usageMissing = value && value->usageError;
    const bool figures = value && !usageMissing;

    // A failed load takes precedence over a usage error carried by the data, as there is one note
    // for both. Earlier data can still be drawn below it.
    look.error = r2.error ? r2.error : (value ? value->usageError : std::nullopt);

    if (!figures)
        look.amount = kDash;
    else if (value->totalBytes >= 1e9)
        look.amount = Fmt::fixed(value->totalBytes / 1e9, 2) + QStringLiteral(" GB");
    else
        look.amount = Fmt::bytes(value->totalBytes);
    look.storage = value ? value->totalBytes / kFreeBytes : 0;
    // A figure without its data is a dash, never a computed zero.
    const QString percent =
        figures ? QString::number(freeTierPercent(value->totalBytes)) + QStringLiteral("%") : kDash;
    look.share = percent + QStringLiteral(" of free tier");
    const QString cost =
        figures ? QStringLiteral("$") + Fmt::fixed(value->estimatedCost, 2) : kDash;
    look.cost = QStringLiteral("Est. this month ") + cost;

    // An empty optional, not a zero, is what makes ops draw the dash.
    look.classA = ops(figures ? std::optional<double>(value->classA) : std::nullopt, kFreeClassA);
    look.classB = ops(figures ? std::optional<double>(value->classB) : std::nullopt, kFreeClassB);

    look.bucketCount = QString::number(value ? value->buckets.size() : 0);
    if (value && value->partial) // the list stopped at its page limit: there are more
        look.bucketCount += QLatin1Char('+');
    // The list text is set only when there are no rows, so list and text never show together. A
    // failed load without data leaves both out, because the error note already explains the gap.
    if (value) {
        for (const R2Bucket& bucket : value->buckets)
            look.rows.push_back(bucketRow(bucket, usageMissing));
        if (value->buckets.empty())
            look.listText = QStringLiteral("No buckets yet.");
    } else if (!r2.error) {
        // Without an account nothing is ever loaded: say so rather than wait for ever.
        look.listText = account ? QStringLiteral("Loading buckets\u2026")
                                : QStringLiteral("No account available.");
    }
    look.dashboardPath = (account ? account->id : QString()) + QStringLiteral("/r2/overview");
    return look;
}

R2View::R2View(ScreenContext context, QWidget* parent)
    : ScreenView(std::move(context), parent) {
    Screen* frame = setScaffold(makeTopHeader(QStringLiteral("R2 "), QStringLiteral("storage")),
                                makeAccountTabs(1));

    m_error = hiddenErrorNote();
    frame->addContent(m_error);
    frame->addContent(storageTile());

    auto* tiles = new TileRow(Qt::AlignVCenter);
    tiles->add(opsTile(QStringLiteral("Class A ops"), QStringLiteral("1M"), m_countA, m_meterA));
    tiles->add(opsTile(QStringLiteral("Class B ops"), QStringLiteral("10M"), m_countB, m_meterB));
    frame->addContent(tiles);

    const Section buckets = section(QStringLiteral("Buckets"));
    m_label = buckets.label;
    m_buckets = buckets.list;
    // Captures this, so the list must not call it after the view is gone; the list sits inside the
    // view's own frame.
    m_buckets->setOnActivate([this](const QString& name) { writableStore().openBucket(name); });
    m_listText = buckets.text;
    frame->addContent(buckets.box);

    frame->addFooter(new FooterNote(QStringLiteral("Egress is free on R2"), false), 1);
    // The path has no account id yet; apply replaces it with the one from look.
    m_link = makeDashboardLink(QStringLiteral("Open R2"), QStringLiteral("/r2/overview"),
                               {.small = true});
    frame->addFooter(m_link);
}

// Assigns m_amount, m_storage, m_share and m_cost, which apply uses without null checks, so the
// constructor has to call this before the first sync.
Tile* R2View::storageTile() {
    auto* tile = new Tile;
    tile->add(
        spread(new Kit::TextLine(QStringLiteral("Storage used"), Kit::font(12), HL::muted),
               new Kit::TextLine(QStringLiteral("of 10 GB free"),
                                 Kit::font(12, QFont::Normal, Kit::Design::mono), HL::muted)));
    m_amount = new Kit::TextLine(kDash, Kit::font(28, QFont::Medium), HL::ink);
    m_amount->setTabularDigits(true);
    m_amount->setExpanding(true);
    tile->add(inset(m_amount, QMargins(0, 2, 0, 2)));
    m_storage = new Meter(QStringLiteral("Storage"));
    tile->add(inset(m_storage, QMargins(0, 3, 0, 3)));
    const QFont small = Kit::font(11, QFont::Normal, Kit::Design::mono);
    m_share = new Kit::TextLine(QString(), small, HL::muted);
    m_cost = new Kit::TextLine(QString(), small, HL::muted);
    tile->add(spread(m_share, m_cost));
    return tile;
}

// count and meter are references to the caller's member pointers: one function builds both tiles
// and leaves each one's widgets in its own pair of members.
Tile* R2View::opsTile(const QString& title, const QString& allowance, Kit::TextLine*& count,
                      Meter*& meter) {
    auto* tile = new Tile;
    tile->add(new Kit::TextLine(title, Kit::font(12), HL::muted));
    count = new Kit::TextLine(kDash, Kit::font(17, QFont::Medium), HL::ink);
    count->setTabularDigits(true);
    count->setExpanding(true);
    tile->add(count);
    meter = new Meter(title);
    tile->add(inset(meter, QMargins(0, 4, 0, 4)));
    tile->add(new Kit::TextLine(QStringLiteral("of ") + allowance,
                                Kit::font(11.5, QFont::Medium, Kit::Design::mono), HL::muted));
    return tile;
}

void R2View::appeared() {
    run(load(guard(this)), QStringLiteral("Loading R2 storage"));
}

// Static, with the guard taken by value, so that the coroutine frame holds the guard instead of a
// bare this across the suspension. The result is not returned: it is read from the store in sync.
QCoro::Task<> R2View::load(TaskGuard<R2View> self) {
    co_await self.store->loadR2(false);
}

void R2View::sync() {
    apply(look(store().r2(), store().account()));
}

// Safe to repeat with the same look: nothing is created here, and setShare, setShown and showError
// skip values that have not changed.
void R2View::apply(const Look& look) {
    showError(m_error, look.error);
    m_amount->setText(look.amount);
    setShare(m_storage, look.storage);
    m_share->setText(look.share);
    m_cost->setText(look.cost);
    m_countA->setText(look.classA.count);
    setShare(m_meterA, look.classA.share);
    m_countB->setText(look.classB.count);
    setShare(m_meterB, look.classB.share);

    m_label->setTexts(QStringLiteral("Buckets"), look.bucketCount);
    setShown(m_buckets, !look.rows.empty());
    m_buckets->setRows(look.rows);
    m_listText->setText(look.listText);

    m_link->setPath(look.dashboardPath);
}
