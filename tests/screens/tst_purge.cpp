// The cache purge screen: how the typed lines become items, when the button is enabled, the
// confirmation's texts (a long list cut, all of it behind the details button) and the screen's
// looks by state (figures, mode, typed lines, purge right, a purge running, done or failed) as
// tables; the modes as shown, the URL limit, the box that shows it scrolls, the figures at risk
// by mode and the two preference switches (written only when flipped). The purge against the
// fake server is in tst_purgeflows. Pictures: <build>/tests/screens/purge*.png.

#include "LookText.h"
#include "PurgeScreen.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Pills.h"
#include "platform/Defaults.h"

#include <QFile>
#include <QScrollBar>

using namespace purgetest;
using State = AppStore::PurgeState;
using Look = PurgeView::Look;
// These types travel through the data tables as QVariant values, so QMetaType has to know them
// before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(AppStore::PurgeState)
Q_DECLARE_METATYPE(std::optional<Loadable<ZoneStats>>)
Q_DECLARE_METATYPE(Look)

char* toString(const PurgeView::Look& look) {
    // QCOMPARE finds this overload by argument-dependent lookup and prints both looks when they
    // differ. QtTest frees the returned text with delete[], so release() has to hand over an array
    // it no longer owns. A field added to Look belongs here too: a mismatch in an unlisted field
    // would print two identical texts.
    return looktext::Fields()
        .add("zoneName", look.zoneName)
        .add("rate", look.rate)
        .add("count", look.count)
        .add("risk", look.risk)
        .add("done", look.done)
        .add("failed", look.failed)
        .add("button", look.button.title)
        .add("enabled", look.button.enabled)
        .release();
}

// Two kinds of test share this class. The tables call static functions of PurgeView (items,
// canRun, confirmation, look) with plain values and need no window. The others build the screen in
// a harness, drive its widgets and read the result from the widgets, the store or the fake.
class TestPurge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void items_data();
    void items();
    void canRun_data();
    void canRun();
    void confirmation_data();
    void confirmation();
    void looks_data();
    void looks();
    void modes();
    void urlLimit();
    void boxShowsThatItScrolls();
    void riskTile();
    void switchesWriteOnlyWhenFlipped();
    void pictures();
    void flatPicture();
};

// The rows pin down the parsing rules: the text is split at line breaks, each line is trimmed,
// empty lines are dropped, and what remains keeps its order.
void TestPurge::items_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("blanks around, an empty line, a leading tab")
        << QStringLiteral("  alpha  \n\n\tbeta") << QStringList{"alpha", "beta"};
    // The no-break space U+00A0 counts as blank too, so a line holding nothing else gives no item.
    QTest::newRow("only blanks and breaks")
        << QStringLiteral(" \t\n \r\n\u00a0\n") << QStringList{};
    // Whether CR LF is taken as one break or as two makes no difference to the result, since the
    // empty line between them would be dropped.
    QTest::newRow("CR LF like LF") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("every break") << QStringLiteral("a\nb\vc\fd\re\u0085f\u2028g\u2029h")
                                 << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    // Only the ends are trimmed, here of the wide blanks U+3000 and U+2003. The repeated "a b" is
    // kept, so a duplicate counts towards the number of lines.
    QTest::newRow("inner blanks stay, duplicates stay")
        << QStringLiteral("a b\na b\n\u3000x\u2003") << QStringList{"a b", "a b", "x"};
    QTest::newRow("one line without a break")
        << QStringLiteral("https://example.com/a") << QStringList{"https://example.com/a"};
}

void TestPurge::items() {
    QFETCH(QString, input);
    QFETCH(QStringList, items);
    QCOMPARE(PurgeView::items(input), items);
}

// Mode is an index: 0 is everything, 1 URLs, 2 hostnames and 3 tags. The button needs the purge
// right, no purge running and, except in mode 0, at least one item.
void TestPurge::canRun_data() {
    QTest::addColumn<AppStore::PurgeState>("state");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("enabled");
    const QStringList one{"a"};
    QTest::newRow("everything, nothing typed")
        << State::idle() << true << 0 << QStringList{} << true;
    // A running purge blocks even mode 0, which needs no lines. A finished one, done or failed,
    // doesn't block: the last two rows expect the next purge to be possible at once.
    QTest::newRow("running") << State::running("1") << true << 0 << one << false;
    QTest::newRow("no purge right") << State::idle() << false << 0 << one << false;
    QTest::newRow("URLs without lines") << State::idle() << true << 1 << QStringList{} << false;
    QTest::newRow("tags with a line") << State::idle() << true << 3 << one << true;
    QTest::newRow("after a success")
        << State::done("1", "Purged 1 URL") << true << 1 << one << true;
    QTest::newRow("after a failure") << State::failed("1", "x") << true << 2 << one << true;
}

void TestPurge::canRun() {
    QFETCH(AppStore::PurgeState, state);
    QFETCH(bool, right);
    QFETCH(int, mode);
    QFETCH(QStringList, items);
    QFETCH(bool, enabled);
    QCOMPARE(PurgeView::canRun(state, right, mode, items), enabled);
}

void TestPurge::confirmation_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("detailed");
    const QString zone = QStringLiteral("shop.example");
    // In mode 0 lines left over from another mode must not show up in the alert, so the row passes
    // one and expects only the general sentence.
    QTest::newRow("everything") << 0 << QStringList{"ignored"}
                                << "Purge everything for shop.example?"
                                << "Every cached file will be removed." << QString();
    QTest::newRow("hostnames") << 2 << QStringList{"www.shop.example", "cdn.shop.example"}
                               << "Purge hostnames for shop.example?"
                               << "www.shop.example\ncdn.shop.example" << QString();
    // 30 lines are the most that the alert lists itself. At exactly 30 nothing is cut, so the
    // detailed text stays empty.
    const QStringList thirty = numbered(QStringLiteral("https://shop.example/%1"), 30);
    QTest::newRow("30 URLs, all listed")
        << 1 << thirty << "Purge URLs for shop.example?" << thirty.join('\n') << QString();
    // With 32 tags the alert shows the first 30 and then "and 2 more" (32 - 30). The detailed text
    // repeats the full list, not just the two left out.
    const QStringList tags = numbered(QStringLiteral("tag-%1"), 32);
    QTest::newRow("32 tags: 30 and the rest behind the details")
        << 3 << tags << "Purge tags for shop.example?"
        << tags.mid(0, 30).join('\n') + QStringLiteral("\n\u2026 and 2 more") << tags.join('\n');
}

void TestPurge::confirmation() {
    QFETCH(int, mode);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(QString, details);
    QFETCH(QString, detailed);
    const Alert alert = PurgeView::confirmation(mode, QStringLiteral("shop.example"), lines);
    QCOMPARE(alert.message, message);
    QCOMPARE(alert.details, details);
    QCOMPARE(alert.detailedText, detailed);
    QCOMPARE(alert.buttons, (QStringList{"Purge", "Cancel"}));
    // The cancel index has to point at "Cancel" in the list checked above. If the two buttons
    // changed places, this number would have to change with them.
    QCOMPARE(alert.cancelIndex(), 1);
}

void TestPurge::looks_data() {
    QTest::addColumn<std::optional<Loadable<ZoneStats>>>("stats");
    QTest::addColumn<AppStore::PurgeState>("state");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<Look>("look");
    using Stats = std::optional<Loadable<ZoneStats>>;
    const QString zone = QStringLiteral("shop.example");
    const QStringList one{"https://shop.example/a"};

    // No value yet, only the loading flag. The look has to equal the one without any figures, so
    // loading alone never shows a rate.
    Loadable<ZoneStats> loading;
    loading.loading = true;
    Loadable<ZoneStats> loaded;
    loaded.value = ZoneStats{};
    // 750 of 1000 requests cached gives the "75.0%" and the "About 750" expected below.
    loaded.value->current.requests = 1000;
    loaded.value->current.cached = 750;
    // Figures that have arrived but count no requests. The rate must come out as 0.0% although the
    // divisor is zero, and the tile still counts as being at risk, unlike with no figures at all.
    Loadable<ZoneStats> zero;
    zero.value = ZoneStats{};

    // The base look that the rows below copy and change. The initializer follows the order of the
    // fields: zone name, rate, count, risk, done, failed, button. Reordering Look would silently
    // shift these values.
    const Look none{zone, {}, {}, false, {}, {}, {QStringLiteral("Purge everything"), true}};
    QTest::newRow("no figures") << Stats() << State::idle() << true << 0 << QStringList{} << none;
    QTest::newRow("figures loading")
        << Stats(loading) << State::idle() << true << 0 << QStringList{} << none;

    Look risk = none;
    risk.rate = QStringLiteral("75.0% cache hit rate");
    risk.count = QStringLiteral("About 750 cached requests a day");
    risk.risk = true;
    QTest::newRow("everything at risk")
        << Stats(loaded) << State::idle() << true << 0 << QStringList{} << risk;
    Look zeroRisk = risk;
    zeroRisk.rate = QStringLiteral("0.0% cache hit rate");
    zeroRisk.count = QStringLiteral("About 0 cached requests a day");
    QTest::newRow("no requests yet")
        << Stats(zero) << State::idle() << true << 0 << QStringList{} << zeroRisk;

    // Leaving mode 0 clears only the risk flag; rate and count stay filled. Whoever shows the tile
    // has to go by the flag and not by whether the texts are empty.
    Look urls = risk;
    urls.risk = false;
    urls.button = {QStringLiteral("Purge URLs"), false};
    QTest::newRow("URLs, none typed: no risk tile")
        << Stats(loaded) << State::idle() << true << 1 << QStringList{} << urls;
    Look urlsTyped = urls;
    urlsTyped.button.enabled = true;
    QTest::newRow("URLs typed") << Stats(loaded) << State::idle() << true << 1 << one << urlsTyped;
    // The same look as with nothing typed, though a line is passed: without the right the button
    // is off, and its title still follows the mode.
    Look noRight = urls;
    QTest::newRow("no purge right")
        << Stats(loaded) << State::idle() << false << 1 << one << noRight;

    // While a purge runs, "Purging…" replaces the title of the mode, here tags, and the button is
    // off although a line is there.
    Look running = none;
    running.button = {QStringLiteral("Purging\u2026"), false};
    QTest::newRow("running") << Stats() << State::running("1") << true << 3 << one << running;
    // The message comes from the purge state word for word. The title follows the mode chosen now,
    // so a success with URLs can stand next to a button for tags.
    Look done = none;
    done.done = QStringLiteral("Purged 1 URL");
    done.button = {QStringLiteral("Purge tags"), true};
    QTest::newRow("done") << Stats() << State::done("1", "Purged 1 URL") << true << 3 << one
                          << done;
    Look failed = none;
    failed.failed = QStringLiteral("Rate limited");
    failed.button = {QStringLiteral("Purge hostnames"), true};
    QTest::newRow("failed") << Stats() << State::failed("1", "Rate limited") << true << 2 << one
                            << failed;
}

void TestPurge::looks() {
    QFETCH(std::optional<Loadable<ZoneStats>>, stats);
    QFETCH(AppStore::PurgeState, state);
    QFETCH(bool, right);
    QFETCH(int, mode);
    QFETCH(QStringList, items);
    QFETCH(Look, look);
    QCOMPARE(PurgeView::look(QStringLiteral("shop.example"), stats, state, right, mode, items),
             look);
}

void TestPurge::modes() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    QVERIFY(view);
    QCOMPARE(view->modeSwitch()->selected(), 0);
    QVERIFY(!view->everythingNote()->isHidden());
    // isHidden() tells only about the widget's own flag, while isVisibleTo() also sees a hidden
    // parent below the view. Either way of hiding the field is accepted.
    QVERIFY(view->field()->isHidden() || !view->field()->isVisibleTo(view));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge everything"));
    QVERIFY(view->purgeButton()->isEnabled()); // nothing to type in this mode
    QVERIFY(!view->lockNote()->isHidden());

    choose(view, 1);
    QCOMPARE(view->mode(), 1);
    QCOMPARE(view->modeSwitch()->selected(), 1);
    QVERIFY(view->everythingNote()->isHidden());
    QVERIFY(view->field()->isVisibleTo(view));
    QCOMPARE(view->fieldLabel()->left()->text(), QStringLiteral("URLS"));
    QCOMPARE(view->fieldLabel()->right()->text(), QStringLiteral("ONE PER LINE"));
    QCOMPARE(view->hintNote()->text()->text(),
             QStringLiteral("Up to 30 URLs per request. Use full URLs including the scheme."));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge URLs"));
    QVERIFY(!view->purgeButton()->isEnabled());
    QVERIFY(!view->field()->placeholder().isEmpty());

    // Typed lines stay across modes and through store changes; blanks alone enable nothing.
    view->field()->setFocus();
    // Three blanks trim to nothing, so no item results and the button stays off. The host name
    // typed after them makes one item.
    QTest::keyClicks(view->field()->editor(), QStringLiteral("   "));
    QVERIFY(!view->purgeButton()->isEnabled());
    QTest::keyClicks(view->field()->editor(), QStringLiteral("www.shop.example"));
    QVERIFY(view->purgeButton()->isEnabled());
    choose(view, 2);
    // A store change that has nothing to do with purging. It makes the view sync again, which must
    // neither rebuild it nor reset the mode and the typed text.
    h.store().setLoading(true);
    h.settle();
    QCOMPARE(h.screen<PurgeView>(), view);
    // The leading blanks are still there: trimming applies to the items made from the text, not to
    // the text in the field.
    QCOMPARE(view->field()->text(), QStringLiteral("   www.shop.example"));
    QCOMPARE(view->purgeButton()->title(), QStringLiteral("Purge hostnames"));
    QCOMPARE(view->fieldLabel()->left()->text(), QStringLiteral("HOSTNAMES"));
    QVERIFY(view->lockNote()->isVisibleTo(view));

    // Without the purge right the button stays off whatever is typed.
    h.store().setCap(QStringLiteral("Cache purge"), CapState::none);
    h.settle();
    QVERIFY(!view->purgeButton()->isEnabled());

    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    QCOMPARE(h.store().route(), Route(route::Overview{QStringLiteral("1")}));
}

// More lines than the box shows: a mark at its trailing edge says so, and moves with the view.
void TestPurge::boxShowsThatItScrolls() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    choose(view, 1);
    LinesField* field = view->field();
    // Two lines fit into the box, so there is nothing to scroll and no mark. The twelve typed
    // later overflow it.
    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 2).join('\n'));
    h.settle();
    QVERIFY(field->scrollMark()->isHidden());

    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 12).join('\n'));
    h.settle();
    QVERIFY(!field->scrollMark()->isHidden());
    // Draws the field at double resolution on white and reads one pixel in the middle column of
    // the mark, at the fraction y of its height. Since geometry() is relative to the parent, this
    // holds only while the mark is a direct child of the field. The 0.5 aims at the middle of the
    // logical pixel, and the factor 2 turns it into device pixels.
    const auto markAt = [field](qreal y) {
        QImage image(field->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        field->render(&image);
        const QRect mark = field->scrollMark()->geometry();
        return image.pixelColor(int((mark.center().x() + 0.5) * 2),
                                int((mark.top() + y * mark.height()) * 2));
    };
    // At the top: the mark at the top of its track, none at the bottom.
    field->editor()->verticalScrollBar()->setValue(0);
    // Below 240 means that the mark is painted there, above 250 that the spot is practically
    // white. The gap keeps a faint tint from passing as either.
    QVERIFY(markAt(0.1).red() < 240);
    QVERIFY(markAt(0.95).red() > 250);
    // Scrolled to the end: the other way round.
    field->editor()->verticalScrollBar()->setValue(field->editor()->verticalScrollBar()->maximum());
    QVERIFY(markAt(0.1).red() > 250);
    QVERIFY(markAt(0.95).red() < 240);
}

void TestPurge::urlLimit() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    choose(view, 1);
    // One more than the limit. 31 lines joined have 30 breaks, which is the number counted further
    // down to prove that the input was left alone.
    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 31).join('\n'));
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QVERIFY(h.fake().alerts.empty()); // refused before anything is asked
    // The refusal is stored as a failed purge of zone 1, so the message takes the same way to the
    // note as an error from a real purge.
    QCOMPARE(h.store().purgeState(),
             State::failed(
                 QStringLiteral("1"),
                 QStringLiteral("Cloudflare accepts up to 30 URLs per request. You entered 31.")));
    h.settle();
    QVERIFY(!view->failedNote()->isHidden());
    QCOMPARE(view->failedNote()->message(),
             QStringLiteral("Cloudflare accepts up to 30 URLs per request. You entered 31."));
    QCOMPARE(view->field()->text().count(QLatin1Char('\n')), qsizetype(30)); // the input stays

    // Choosing a mode clears the note; 30 URLs go on to the alert.
    choose(view, 1);
    h.settle();
    QVERIFY(view->failedNote()->isHidden());
    // Exactly 30 is allowed, so the limit is inclusive. The one alert shows that the purge went on
    // to the question instead of being refused.
    type(view, numbered(QStringLiteral("https://acmestudio.dev/%1"), 30).join('\n'));
    QTest::mouseClick(view->purgeButton(), Qt::LeftButton);
    QCOMPARE(h.fake().alerts.size(), std::size_t(1));
    QCOMPARE(h.fake().alerts[0].message, QStringLiteral("Purge URLs for acmestudio.dev?"));
}

void TestPurge::riskTile() {
    screentest::Harness h;
    h.sampleAccount();
    PurgeView* view = showPurge(h);
    QVERIFY(view->riskTile()->isVisibleTo(view));
    QCOMPARE(view->riskRate()->text(), QStringLiteral("91.3% cache hit rate"));
    QCOMPARE(view->riskCount()->text(), QStringLiteral("About 168.2K cached requests a day"));

    // The figures haven't changed, only the mode. The tile goes away for tags and comes back for
    // everything, without a new load.
    choose(view, 3);
    QVERIFY(!view->riskTile()->isVisibleTo(view));
    choose(view, 0);
    QVERIFY(view->riskTile()->isVisibleTo(view));

    Loadable<ZoneStats> loading;
    loading.loading = true;
    // This replaces the whole set of figures, so the value held before is gone and only the
    // loading flag is left. Without a value there is nothing to show as being at risk.
    h.store().setStats({{AppStore::statsKey(QStringLiteral("1"), StatRange::h24), loading}});
    h.settle();
    QVERIFY(!view->riskTile()->isVisibleTo(view));
}

void TestPurge::switchesWriteOnlyWhenFlipped() {
    screentest::Harness::Options options;
    // Preferences go to a file only with this option, and the test needs the file to see what is
    // written and when.
    options.persist = true;
    screentest::Harness h(options);
    // A zone and a token, without writing any preference.
    h.store().setHasToken(true);
    h.store().setZones(
        {screentest::sampleZone(QStringLiteral("1"), QStringLiteral("acmestudio.dev"),
                                QStringLiteral("Pro"), QStringLiteral("active"), false)});
    PurgeView* view = showPurge(h);
    // No file exists yet, so both switches show their defaults, which are on.
    QVERIFY(view->confirmSwitch()->isOn());
    QVERIFY(view->notifySwitch()->isOn());
    // The store change makes the view set its switches again. If setting them from code counted as
    // flipping them, the file would exist by the next check.
    h.store().setLoading(true);
    h.settle();
    QVERIFY(!QFile::exists(h.prefsPath())); // showing and syncing wrote nothing

    QTest::mouseClick(view->confirmSwitch(), Qt::LeftButton);
    QVERIFY(!h.store().prefs().purgeConfirm);
    {
        // The file is read through a fresh Defaults object, so the check sees what was saved and
        // not what the store holds in memory. The other preference must still be true: flipping
        // one switch leaves its neighbour alone.
        Defaults saved(h.prefsPath());
        const Prefs prefs = Prefs::load(saved);
        QVERIFY(!prefs.purgeConfirm);
        QVERIFY(prefs.purgeNotify);
    }
    QTest::mouseClick(view->notifySwitch(), Qt::LeftButton);
    {
        Defaults saved(h.prefsPath());
        QVERIFY(!Prefs::load(saved).purgeNotify);
    }

    // Changed elsewhere: the switch follows.
    h.store().updatePrefs([](Prefs& p) { p.purgeConfirm = true; });
    h.settle();
    QVERIFY(view->confirmSwitch()->isOn());
    QCOMPARE(view->confirmSwitch()->accessibleName(), QStringLiteral("Confirm before purging"));
    QCOMPARE(view->notifySwitch()->accessibleName(), QStringLiteral("Notify when finished"));
}

void TestPurge::pictures() {
    screentest::Harness h;
    h.sampleAccount();
    showPurge(h);
    h.savePng(QStringLiteral("purge"));

    screentest::Harness done;
    done.sampleAccount();
    PurgeView* view = showPurge(done);
    choose(view, 1);
    type(view, QStringLiteral(
                   "https://acmestudio.dev/css/site.css\nhttps://acmestudio.dev/img/hero.jpg"));
    // The state is set by hand, so the success note can be drawn without a server or a purge.
    done.store().setPurgeState(State::done(QStringLiteral("1"), QStringLiteral("Purged 2 URLs")));
    done.savePng(QStringLiteral("purge-done"));

    // Tags mode with nothing typed, next to the failure text for URLs: a picture of the note and
    // the empty field together, not a state reached by clicking. The earlier harnesses live on
    // until the test ends, so reusing the view pointer is fine.
    screentest::Harness empty;
    empty.sampleAccount();
    view = showPurge(empty);
    choose(view, 3);
    empty.store().setPurgeState(State::failed(
        QStringLiteral("1"),
        QStringLiteral("Cloudflare accepts up to 30 URLs per request. You entered 31.")));
    empty.savePng(QStringLiteral("purge-tags-failed"));
}

// No harness is set up here, since the helper builds the screen from the route. Its result is the
// only thing checked; the picture is not compared with another.
void TestPurge::flatPicture() {
    // As the screenshot mode lays screens out: the body unscrolled, from the top.
    QVERIFY(
        screentest::saveFlatPng(route::Purge{QStringLiteral("1")}, QStringLiteral("purge-flat")));
}

QTEST_MAIN(TestPurge)
#include "tst_purge.moc"
