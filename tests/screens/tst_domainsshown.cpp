// The domain list as the user works with it: the search as typed (case, blanks, accents) and kept
// across a refresh, the pending-certificate note following the certificates (outside text stays
// text), the footer's token tag and dashboard link, the age ticking while shown, and a row click
// opening the zone. Pictures go to <build>/tests/screens/domains*.png.

#include "DomainsScreen.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Titles.h"
#include "screens/zone/OverviewView.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace domainstest;

// Drives the mounted domain list through the store and through simulated typing and clicks. A test
// sets up zones, certificates, capabilities or the sample account, lets the harness settle, acts,
// and then reads the widgets, the store's route or the links recorded by the fake. Changes to the
// store are followed by settle before the view is read, while the effects of typing are read at
// once.
class TestDomainsShown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void search_data();
    void search();
    void searchSurvivesRefresh();
    void pendingNote();
    void pendingNameIsText();
    void footer();
    void ageMovesOnWhileShown();
    void rowClickOpensTheZone();
};

// The query is used exactly as typed apart from case: blanks count and accents are kept. `found`
// lists the names in the order of the zones.
void TestDomainsShown::search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    const QStringList all{QStringLiteral("alpha.com"), QStringLiteral("beta.io"),
                          QStringLiteral("caf\u00e9.fr"), QStringLiteral("my site.org")};
    QTest::newRow("empty") << "" << all;
    QTest::newRow("capitals find lower case")
        << "ALPHA" << QStringList{QStringLiteral("alpha.com")};
    QTest::newRow("anywhere in the name") << ".IO" << QStringList{QStringLiteral("beta.io")};
    QTest::newRow("a space is not trimmed") << " " << QStringList{QStringLiteral("my site.org")};
    // With the leading blank kept, no name contains " alpha", so the list is empty although
    // "alpha" alone would find one.
    QTest::newRow("nor around a word") << " alpha" << QStringList{};
    QTest::newRow("accents are not folded") << "cafe" << QStringList{};
    // Ignoring case has to work beyond ASCII too: the capital É finds é, while the plain e in the
    // row above does not.
    QTest::newRow("accented capitals")
        << "CAF\u00c9" << QStringList{QStringLiteral("caf\u00e9.fr")};
    // "Pro" is in the plan of zones that are listed, so an empty result shows that plans are left
    // out of the search.
    QTest::newRow("only the name is searched") << "Pro" << QStringList{};
}

void TestDomainsShown::search() {
    QFETCH(QString, query);
    QFETCH(QStringList, found);

    Domains d;
    std::vector<Zone> zones = twoZones();
    zones.push_back(screentest::sampleZone(QStringLiteral("3"), QStringLiteral("caf\u00e9.fr"),
                                           QStringLiteral("Pro Website"), QStringLiteral("active"),
                                           false));
    zones.push_back(screentest::sampleZone(QStringLiteral("4"), QStringLiteral("my site.org"),
                                           QStringLiteral("Pro Website"), QStringLiteral("active"),
                                           false));
    d.h.store().setZones(zones);
    d.h.settle();
    // Nothing settles after the typing, so the list has to be filtered by the time the last key
    // has been handled.
    QTest::keyClicks(d.view()->search()->edit(), query);

    QCOMPARE(d.view()->query(), query);
    QCOMPARE(titles(*d.view()->list()), found);
    // A list without rows is hidden, not merely empty. The counter below stays at 4 because it
    // counts the zones and not the matches.
    QCOMPARE(d.view()->list()->isVisibleTo(d.view()), !found.isEmpty());
    QCOMPARE(d.view()->domainsCounter()->valueLine()->text(), QStringLiteral("4"));
}

void TestDomainsShown::searchSurvivesRefresh() {
    Domains d;
    d.h.store().setZones(twoZones());
    d.h.settle();
    // Kept so that the view after the refresh can be compared with it.
    DomainsView* view = d.view();
    QLineEdit* edit = view->search()->edit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("bet"));

    // A refresh brings a third zone that matches, and the list follows the typed text.
    std::vector<Zone> zones = twoZones();
    // "alphabet.dev" contains "bet" and "alpha.com" does not, so the refresh must add exactly one
    // row to the filtered list.
    zones.push_back(screentest::sampleZone(QStringLiteral("3"), QStringLiteral("alphabet.dev"),
                                           QStringLiteral("Pro"), QStringLiteral("active"), false));
    d.h.store().setZones(zones);
    d.h.store().setLoading(true);
    d.h.settle();

    // The same object must still be there: a screen built anew would lose the typed text, the
    // cursor after its third letter and the focus, which the next lines check one by one.
    QCOMPARE(d.view(), view);
    QCOMPARE(edit->text(), QStringLiteral("bet"));
    QCOMPARE(edit->cursorPosition(), 3);
    QVERIFY(edit->hasFocus());
    QCOMPARE(titles(*view->list()),
             (QStringList{QStringLiteral("beta.io"), QStringLiteral("alphabet.dev")}));
}

void TestDomainsShown::pendingNote() {
    Domains d;
    AppStore& s = d.h.store();
    std::vector<Zone> zones = twoZones();
    zones.push_back(screentest::sampleZone(QStringLiteral("3"), QStringLiteral("gamma.net"),
                                           QStringLiteral("Pro"), QStringLiteral("active"), false));
    s.setZones(zones);
    // Zone 1 has a certificate that is not pending and must be passed over. Zone 3 is written
    // before zone 2, yet beta.io has to be named, because the order of the zones decides.
    s.setCerts({{QStringLiteral("1"), CertInfo{false, std::nullopt}},
                {QStringLiteral("3"), CertInfo{true, std::nullopt}},
                {QStringLiteral("2"), CertInfo{true, std::nullopt}}});
    d.h.settle();
    Note* note = d.view()->pendingNote();
    QVERIFY(note->isVisibleTo(d.view()));
    QCOMPARE(note->style(), NoteStyle::warn);
    // Only the first pending zone in list order is named, whatever the search shows.
    QCOMPARE(note->text()->text(), QStringLiteral("beta.io") + DomainsView::pendingText());
    QTest::keyClicks(d.view()->search()->edit(), QStringLiteral("gamma"));
    QCOMPARE(note->text()->text(), QStringLiteral("beta.io") + DomainsView::pendingText());

    // The named zone's certificate is issued: the next pending one is named; then none is left.
    s.setCerts({{QStringLiteral("3"), CertInfo{true, std::nullopt}}});
    // The new map holds zone 3 only; a zone missing from it counts as not pending, so the note
    // moves on to gamma.net.
    d.h.settle();
    QCOMPARE(note->text()->text(), QStringLiteral("gamma.net") + DomainsView::pendingText());
    s.setCerts({});
    d.h.settle();
    QVERIFY(!note->isVisibleTo(d.view()));
}

// A name that looks like markup must reach the user letter by letter, both in the note and in the
// row's title.
void TestDomainsShown::pendingNameIsText() {
    Domains d;
    AppStore& s = d.h.store();
    const QString name = QStringLiteral("<b>x</b>.com");
    s.setZones({screentest::sampleZone(QStringLiteral("1"), name, QStringLiteral("Pro"),
                                       QStringLiteral("active"), false)});
    s.setCerts({{QStringLiteral("1"), CertInfo{true, std::nullopt}}});
    d.h.settle();

    Kit::TextFlow* text = d.view()->pendingNote()->text();
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QCOMPARE(text->text(), name + DomainsView::pendingText()); // the brackets are there to read
    // The name is a run of its own in medium weight and ink, the rest in the note's face.
    QCOMPARE(text->runs().size(), 2);
    QCOMPARE(text->runs()[0].text, name);
    // The run's font is optional and is read on the next line, so its presence is checked first.
    QVERIFY(text->runs()[0].font);
    QCOMPARE(text->runs()[0].font->weight(), QFont::Medium);
    QCOMPARE(text->runs()[0].color, std::optional<QColor>(HL::ink));
    QVERIFY(!text->runs()[1].font);
    QCOMPARE(d.view()->list()->row(0).title, name);
    d.h.savePng(QStringLiteral("domains-markup-name"));
}

void TestDomainsShown::footer() {
    Domains d;
    AppStore& s = d.h.store();
    // The tag's words depend on the two capabilities together: both give "Purge + DNS edit", DNS
    // editing alone gives "DNS edit enabled".
    s.setCap(QStringLiteral("Cache purge"), CapState::edit);
    s.setCap(QStringLiteral("DNS editing"), CapState::edit);
    d.h.settle();
    DomainsView* view = d.view();

    Tag* tag = view->tokenTag();
    QCOMPARE(tag->text(), QStringLiteral("Purge + DNS edit"));
    QVERIFY(tag->ring());
    // At its ideal size: never cut, however long the age beside it.
    QCOMPARE(tag->size(), tag->sizeHint());

    // No account known: the dashboard's start page.
    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    // The fake records the links instead of opening a browser. value() returns an empty address if
    // nothing was recorded, so a missing click handler shows as a failed comparison.
    QCOMPARE(d.h.fake().opened.value(0), QUrl(QStringLiteral("https://dash.cloudflare.com/")));
    s.setAccounts({Account{QStringLiteral("acc-7"), QStringLiteral("Acme")}});
    d.h.settle();
    // The account's id is now added to the address, so acc-7 ends up as the path.
    QTest::mouseClick(view->dashboardLink(), Qt::LeftButton);
    QCOMPARE(d.h.fake().opened.value(1), QUrl(QStringLiteral("https://dash.cloudflare.com/acc-7")));

    s.setCap(QStringLiteral("Cache purge"), CapState::none);
    d.h.settle();
    QCOMPARE(tag->text(), QStringLiteral("DNS edit enabled"));
    // The words have changed, and the tag has to take the size that fits the new ones.
    QCOMPARE(tag->size(), tag->sizeHint());
}

void TestDomainsShown::ageMovesOnWhileShown() {
    screentest::Harness h;
    h.sampleAccount();
    h.show();
    auto* updated = h.screen<DomainsView>()->scaffold()->footer()->findChild<UpdatedText*>();
    QVERIFY(updated);
    QCOMPARE(updated->text(), QStringLiteral("Updated 12s ago"));
    // Moves the fake clock only: 12 plus 60 seconds make 72, which reads as 1m. The text follows
    // at the label's next tick, so the check below keeps trying for up to three seconds.
    h.fake().clock = h.fake().clock.addSecs(60);
    QTRY_COMPARE_WITH_TIMEOUT(updated->text(), QStringLiteral("Updated 1m ago"), 3000);
    auto* timer = updated->findChild<QTimer*>();
    QVERIFY(timer && timer->isActive());
    h.root().hide(); // the popover closes: the age stops ticking
    // Read straight after hiding, with no events handled in between, so the timer must be stopped
    // by the hiding itself.
    QVERIFY(!timer->isActive());
}

void TestDomainsShown::rowClickOpensTheZone() {
    screentest::Harness h;
    h.sampleAccount();
    h.show();
    Kit::PaintedList* list = h.screen<DomainsView>()->list();
    QCOMPARE(list->rowCount(), 4);
    QVERIFY(list->clickable());
    // Rows count from 0, so this is the third row, whose zone has the id 3.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(2).center());
    QCOMPARE(h.store().route(), Route(route::Overview{QStringLiteral("3")}));
    // The route changes with the click, but the screen for it is looked for only after settling.
    h.settle();
    QVERIFY(h.screen<OverviewView>());
}

// Creates the application and runs the slots above; the moc file below belongs to the class
// defined in this source file.
QTEST_MAIN(TestDomainsShown)
#include "tst_domainsshown.moc"
