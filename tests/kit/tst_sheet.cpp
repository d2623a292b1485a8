// A sheet of every element of the kit, in each of its states, written as kit-sheet.png next to
// the test executable so that a person can look at the whole kit in one picture. Rendering the
// sheet twice gives the same bytes.

#include "KitRender.h"

#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Menus.h"
#include "kit/Meters.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Tabs.h"
#include "kit/Titles.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QFocusEvent>
#include <QPainter>
#include <QtTest>

namespace {

// Four builder functions each assemble one Screen out of literal text and figures, taking an
// AppStore only where a header or tab bar needs one. Sheet puts the four side by side, and both
// tests fill a fresh store with stage(), construct a Sheet from it and turn that into an image.
// Widgets that depend on the time are handed fixedNow, so the wall clock can't change a pixel. The
// instant is spelled in UTC, which keeps it independent of the machine's time zone.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A plain function rather than the constant itself, because UpdatedText and CheckingTag take a
// clock they can call. Passing the system clock instead would let the picture differ from run to
// run.
QDateTime fixedNow() {
    return kNow;
}

// Builds a Zone with just the fields set here; the others keep their defaults. The id is derived
// from the name, so "shop.example.co.uk" gets "shop.example.co.uk-id", and two zones of the same
// name would share an id. A null plan leaves z.plan as Zone initialises it.
Zone zone(const QString& name, const QString& status, bool paused, std::optional<QString> plan) {
    Zone z;
    z.id = name + QStringLiteral("-id");
    z.name = name;
    z.status = status;
    z.paused = paused;
    if (plan)
        z.plan = Zone::Plan{plan};
    return z;
}

// Lines widgets up from the left at their own widths: the trailing stretch takes the spare space,
// which would otherwise be shared out among them. The layout makes the children belong to the
// returned widget, which has no parent yet, so the caller must put it into a screen.
QWidget* row(std::initializer_list<QWidget*> children, int spacing = 8) {
    auto* w = new QWidget;
    auto* box = new QHBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    for (QWidget* c : children)
        box->addWidget(c);
    box->addStretch(1);
    return w;
}

// The account-level screen: top header, tabs, a list with rows of every kind, an error.
Screen* accountScreen(AppStore* store) {
    auto* screen =
        new Screen(new TopHeader(store, QStringLiteral("Your "), QStringLiteral("domains")),
                   new AccountTabs(store, 0));
    screen->addContent(new SectionLabel(QStringLiteral("Zones"), QStringLiteral("3 active")));
    auto* group = new HLGroup;
    auto* first = new HLRow(44, [] {});
    first->add(new Dot(HL::emerald));
    first->add(
        new RowText(QStringLiteral("example.com"), QStringLiteral("Active \u00b7 Free plan")));
    first->add(new Sparkline({3, 5, 4, 8, 12, 9, 14, 11, 16, 13, 18, 20}));
    first->add(new Chevron);
    group->add(first);
    // Both texts are deliberately too long for a 380-point screen, so this row shows how RowText
    // copes when a Tag also needs room beside it.
    auto* second = new HLRow(44, [] {});
    second->add(new Dot(HL::faint));
    second->add(new RowText(
        QStringLiteral("a-very-long-zone-name-that-will-not-fit.example.co.uk"),
        QStringLiteral("Paused \u00b7 a subtitle far too long to show on one line of the row"),
        {.monoSubtitle = true}));
    second->add(new Tag(QStringLiteral("paused")));
    group->add(second);
    // Puts this row alone into its pointer-over look, so the same picture holds a hovered row next
    // to rows at rest.
    kittest::enter(second);
    // Built without a callback, unlike the two rows above, so the group mixes rows that have an
    // action with rows that have none.
    auto* third = new HLRow(44);
    third->add(new SymbolView("cylinder", 12, HL::ink, QFont::Normal, QSize(16, 0)));
    third->add(new RowText(QStringLiteral("assets"), QStringLiteral("1.5 GB \u00b7 12,034 objects"),
                           {.monoSubtitle = true}));
    third->add(new Tag(QStringLiteral("Public"), {.ring = true}));
    third->add(new Chevron);
    group->add(third);
    auto* fourth = new HLRow(34);
    fourth->add(new SymbolView("checkmark", 11, HL::ink, QFont::Medium, QSize(16, 0)));
    fourth->add(new RowText(QStringLiteral("Title only")));
    fourth->add(new Tag(QStringLiteral("Read")));
    group->add(fourth);
    screen->addContent(group);
    screen->addContent(new SectionLabel(QStringLiteral("Without a right text")));
    screen->addContent(
        new ErrorNote(QStringLiteral("Couldn't reach Cloudflare: the request timed out after 30 "
                                     "seconds. Check the network and try again.")));
    // The first run brings its own font and colour; the second passes empty values for both and so
    // leaves its look to the note.
    screen->addContent(
        new Note("exclamationmark.triangle", NoteStyle::warn,
                 QList<Kit::TextRun>{
                     {QStringLiteral("shop.example"), Kit::font(12, QFont::Medium), HL::ink},
                     {QStringLiteral(" has a certificate waiting for validation."), {}, {}}}));
    // 125 seconds before the fixed noon is 11:57:55, and the same clock is passed along, so the
    // age shown is always two minutes and five seconds.
    screen->addFooter(new UpdatedText(kNow.addSecs(-125), fixedNow));
    screen->addFooter(new Tag(QStringLiteral("Purge + DNS edit"), {.ring = true, .icon = "lock"}));
    return screen;
}

// A zone screen: domain header, zone tabs, figures, meters, notes and a primary footer button.
Screen* zoneScreen(AppStore* store) {
    // Only the header receives the filled-in zone. The tabs get a default Zone, so nothing they do
    // here may rely on an id or a name.
    auto* screen = new Screen(
        new DomainHeader(store, zone(QStringLiteral("shop.example.co.uk"), QStringLiteral("active"),
                                     false, QStringLiteral("Pro Plan"))),
        new DomainTabs(store, Zone(), 1));
    // One tile has a change figure and the other has none, so the pair shows how a row without an
    // explicit alignment treats tiles with unequal content. The row below mixes them again, but
    // aligned to the top.
    auto* tiles = new TileRow;
    tiles->add(new StatTile(QStringLiteral("Requests"), QStringLiteral("1.2M"),
                            QStringLiteral("+12.5%"), 21));
    tiles->add(new StatTile(QStringLiteral("Bandwidth"), QStringLiteral("123,456,789,012"),
                            std::nullopt, 21));
    screen->addContent(tiles);
    auto* top = new TileRow(Qt::AlignTop);
    top->add(new StatTile(QStringLiteral("Visitors"), QStringLiteral("48.1K"), std::nullopt, 17));
    top->add(new StatTile(QStringLiteral("Errors"), QStringLiteral("0.4%"),
                          QStringLiteral("-0.1 pts"), 17));
    // Thirteen characters in a third of the row's width: the long value is there to strain the
    // tile, as the twelve-digit bandwidth figure does in the wider tiles above.
    top->add(
        new StatTile(QStringLiteral("Cached"), QStringLiteral("9,876,543,210"), std::nullopt, 17));
    screen->addContent(top);
    auto* usage = new Tile;
    usage->add(
        new Kit::TextLine(QStringLiteral("Storage 42% of free tier"), Kit::font(12), HL::muted));
    // The two parts add up to 0.42, matching the 42% in the line above; change them together.
    usage->add(new Meter(QStringLiteral("Storage"), {{0.25, HL::ink}, {0.17, HL::faint}}));
    // These parts total 1.3, more than a whole bar, though each fits by itself. The next meter
    // covers the other way to overflow, a single part of 1.5.
    usage->add(new Meter(QStringLiteral("Overfull"), {{0.7, HL::emerald}, {0.6, HL::amber}}));
    usage->add(new Meter(QStringLiteral("Clamped"), {{1.5, HL::red}}));
    screen->addContent(usage);
    screen->addContent(new Note("info.circle", NoteStyle::plain,
                                QStringLiteral("A plain note with four equal corners.")));
    screen->addContent(
        new Note("checkmark", NoteStyle::rule, QStringLiteral("Purged everything.")));
    screen->addContent(new Note(
        "lock", NoteStyle::rule,
        QList<Kit::TextRun>{{QStringLiteral("Purging needs a token with "), {}, {}},
                            {QStringLiteral("Cache & Performance \u00b7 Cache Purge \u00b7 Purge"),
                             Kit::font(12, QFont::Normal, Kit::Design::mono),
                             {}},
                            {QStringLiteral("."), {}, {}}}));
    screen->addFooter(new FooterNote(QStringLiteral("42 records \u00b7 17 proxied"), true));
    screen->addFooter(new DashboardLink(QStringLiteral("Dashboard"),
                                        QStringLiteral("acc/example.com"), {.small = true}));
    screen->addFooter(
        new HLButton(QStringLiteral("Purge cache"), {.primary = true, .small = true}));
    return screen;
}

// A sub-screen with every control in each of its states.
Screen* controlScreen() {
    auto* screen = new Screen(new SubHeader(QStringLiteral("Edit "), QStringLiteral("record"),
                                            QStringLiteral("www.example.com"), true, [] {}),
                              nullptr);
    auto* flip = new HLSwitch(Kit::Binding<bool>::stored(true), false, QStringLiteral("On"));
    // The four buttons run through the combinations of primary and disabled: neither, primary,
    // disabled, both.
    screen->addContent(
        row({new HLButton(QStringLiteral("Cancel")),
             new HLButton(QStringLiteral("Save"), {.primary = true}),
             new HLButton(QStringLiteral("Delete"), {.disabled = true}),
             new HLButton(QStringLiteral("Saving\u2026"), {.primary = true, .disabled = true})}));
    screen->addContent(
        row({new HLButton(QStringLiteral("Export zone file"),
                          {.icon = "square.and.arrow.down", .small = true}),
             new DashboardLink(QStringLiteral("Open R2"), QStringLiteral("x/r2"), {.small = true}),
             new HLButton(QStringLiteral("Done"), {.primary = true, .small = true})}));
    // Kept in a variable because it has to be sent the enter event as well as be placed in the
    // row. The Refresh buttons on either side of it differ only in their third argument, so their
    // two looks can be compared directly.
    auto* hovered = new IconButton("plus", QStringLiteral("Add record"), false, [] {});
    kittest::enter(hovered);
    screen->addContent(
        row({new IconButton("arrow.clockwise", QStringLiteral("Refresh"), false, [] {}), hovered,
             new IconButton("arrow.clockwise", QStringLiteral("Refresh"), true, [] {}), flip,
             new HLSwitch(Kit::Binding<bool>::stored(false), false, QStringLiteral("Off")),
             new HLSwitch(Kit::Binding<bool>::constant(true), true, QStringLiteral("Disabled"))}));
    screen->addContent(new Seg({QStringLiteral("Everything"), QStringLiteral("URLs"),
                                QStringLiteral("Hosts"), QStringLiteral("Tags")},
                               0, false, [](int) {}));
    // Wrapped in row(), whose stretch takes the spare width, while the control above is added to
    // the screen directly. The last segment is chosen here and the first one there, so both ends
    // are seen selected.
    screen->addContent(
        row({new Seg({QStringLiteral("24h"), QStringLiteral("7d"), QStringLiteral("30d")}, 2, true,
                     [](int) {})}));
    screen->addContent(
        new SearchField(QStringLiteral("Filter records"), Kit::Binding<QString>::stored({})));
    // The text looks like markup on purpose. Read as rich text it would appear as "mail &" with a
    // bold ampersand; shown correctly, the tags and the entity appear letter for letter.
    screen->addContent(
        new SearchField(QStringLiteral("Filter records"),
                        Kit::Binding<QString>::stored(QStringLiteral("mail <b>&amp;</b>"))));
    // "A" and "CNAME" ask for the same width of 46, so record types of different lengths form an
    // even column. Ring and warn appear separately and then together, and the last tag takes the
    // fixed clock.
    screen->addContent(row({new Tag(QStringLiteral("A"), {.width = 46}),
                            new Tag(QStringLiteral("CNAME"), {.width = 46}),
                            new Tag(QStringLiteral("Not granted"), {.ring = true}),
                            new Tag(QStringLiteral("2.1%"), {.warn = true}),
                            new Tag(QStringLiteral("Both"), {.ring = true, .warn = true}),
                            new CheckingTag(fixedNow)},
                           6));
    // Edge cases for the line's scaling: no values; three equal ones, whose range is zero and
    // can't be divided by; the smallest series with a slope; and 100 to 100.5, where the change is
    // tiny beside the values.
    screen->addContent(
        row({new Sparkline(std::vector<double>{}), new Sparkline({5, 5, 5}), new Sparkline({0, 10}),
             new Sparkline({100, 100.5}), new Dot(HL::emerald), new Dot(HL::amber),
             new Dot(HL::red), new Dot(HL::faint), new Chevron}));
    screen->addContent(new TitleText(QStringLiteral("averyveryverylongzonename"),
                                     QStringLiteral(".with-a-long-suffix.example.co.uk")));
    screen->addFooter(new FooterNote(
        QStringLiteral("A footer note long enough that it has to be cut at its end by the bar"),
        false));
    screen->addFooter(new HLButton(QStringLiteral("Sign out"), {.small = true}));
    return screen;
}

// Tells a widget it was reached with Tab, so that it shows its focus ring in the picture.
void tabInto(QWidget* widget) {
    // The reason matters: Tab is what tells a keyboard arrival from a mouse click. The event goes
    // straight to the widget, so it works before any window is shown, but the application's real
    // focus doesn't move and hasFocus() stays false.
    QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &event);
}

// A screen of the pieces screens share: its own control in the tabs slot, menus, a chromeless
// button, narrow children centred, the proxied glyph and a keyboard focus ring.
Screen* sharedPiecesScreen() {
    auto* screen =
        new Screen(new SubHeader(QStringLiteral("Purge "), QStringLiteral("cache"), std::nullopt,
                                 false, [] {}),
                   Kit::tabsSlot(new Seg({QStringLiteral("Everything"), QStringLiteral("URLs"),
                                          QStringLiteral("Hostnames"), QStringLiteral("Tags")},
                                         1, false, [](int) {})));
    // Laid out by hand because row() ends in a stretch, which would take the spare width that the
    // search field should fill.
    auto* search = new QWidget;
    auto* line = new QHBoxLayout(search);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(
        new SearchField(QStringLiteral("Search 42 records"), Kit::Binding<QString>::stored({})));
    line->addWidget(new MenuButton(QStringLiteral("All types"), MenuButton::kFilterBox,
                                   QStringLiteral("Filter by record type")));
    line->addWidget(new IconButton("plus", QStringLiteral("Add record"), false, [] {}));
    screen->addContent(search);

    auto* group = new HLGroup;
    auto* record = new HLRow(44, [] {});
    record->add(new Tag(QStringLiteral("A"), {.width = 46}));
    record->add(new RowText(QStringLiteral("www"), QStringLiteral("192.0.2.10"),
                            {.monoTitle = true, .monoSubtitle = true}),
                1);
    auto* cloud = new SymbolView("cloud.fill", 13, HL::proxied);
    record->add(cloud);
    group->add(record);
    auto* ttl = new HLRow(44);
    ttl->add(
        new RowText(QStringLiteral("TTL"), QStringLiteral("How long resolvers cache the answer")),
        1);
    ttl->add(new MenuButton(QStringLiteral("5 min"), MenuButton::kFieldBox, QStringLiteral("TTL")));
    group->add(ttl);
    auto* locked = new HLRow(44);
    locked->add(
        new RowText(QStringLiteral("TTL"), QStringLiteral("Proxied records always use Auto")), 1);
    // MenuButton is disabled through QWidget's own setEnabled, whereas HLButton takes it as an
    // option. Otherwise it is built like the "5 min" button above, so the two states can be
    // compared.
    auto* disabled =
        new MenuButton(QStringLiteral("Auto"), MenuButton::kFieldBox, QStringLiteral("TTL"));
    disabled->setEnabled(false);
    locked->add(disabled);
    group->add(locked);
    auto* token = new HLRow(40);
    token->add(
        new SymbolView("checkmark.circle.fill", 12, HL::emerald, QFont::Normal, QSize(16, 0)));
    // Literal text that happens to match the first profile in stage(). This screen never sees the
    // store, so changing one doesn't change the other.
    token->add(new RowText(QStringLiteral("Acme Studio"),
                           QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022a1b2"),
                           {.monoSubtitle = true}),
               1);
    token->add(new MenuButton("ellipsis", 12, HL::inkSoft, QSize(22, 22),
                              QStringLiteral("Token options for Acme Studio")));
    group->add(token);
    auto* inserted = new HLRow(34, [] {});
    inserted->add(new RowText(QStringLiteral("Inserted at position 1")));
    // Comes after four rows are already in the group, so the new row lands between existing ones,
    // with neighbours on both sides, rather than at the end as add() would put it.
    group->insert(1, inserted);
    screen->addContent(group);

    auto* add = new QWidget;
    auto* addLine = new QHBoxLayout(add);
    addLine->setContentsMargins(2, 0, 2, 0);
    addLine->addWidget(new TextButton("plus", QStringLiteral("Add another token"), [] {}));
    addLine->addStretch(1);
    addLine->addWidget(new DashboardLink(QStringLiteral("Create token"),
                                         QStringLiteral("profile/api-tokens"), {.small = true}));
    screen->addContent(add);

    // Narrow children keep their width, centred.
    screen->addContent(
        new Kit::TextLine(QStringLiteral("No matching records."), Kit::font(12), HL::muted));
    screen->addContent(new Tag(QStringLiteral("Centred tag"), {.ring = true}));
    screen->addContent(new HLButton(QStringLiteral("Purge everything"), {.primary = true}));
    auto* focused =
        new HLSwitch(Kit::Binding<bool>::stored(false), false, QStringLiteral("Keyboard"));
    screen->addContent(focused);
    tabInto(focused); // one ring at a time: the last control reached
    // Prints the family name held by the font, which in Qt is the one asked for and not
    // necessarily the face the system matched to it.
    screen->addFooter(new FooterNote(
        QStringLiteral("Section label face: ") + SectionLabel::textFont().family(), true));
    return screen;
}

// Every screen of the sheet side by side, 20 points apart, on a stone ground.
class Sheet : public QWidget {
public:
    // The layout makes the screens children of the sheet, so they are destroyed with it. The store
    // is only borrowed and must outlive the sheet; the tests ensure this by declaring the fixture
    // first, since locals are destroyed in reverse order.
    explicit Sheet(AppStore* store) {
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(20, 20, 20, 20);
        box->setSpacing(20);
        box->addWidget(accountScreen(store));
        box->addWidget(zoneScreen(store));
        box->addWidget(controlScreen());
        box->addWidget(sharedPiecesScreen());
    }

protected:
    // Covers the margins and the gaps between screens with a fixed colour, so those pixels don't
    // depend on the desktop's palette. The screens paint on top afterwards.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), HL::stone);
    }
};

// Encodes in memory, so images can be compared byte for byte without touching the disk. A failed
// save isn't reported here; it may leave the array empty, which the caller has to check.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Edits a copy of the current preferences and hands it back, so settings not named here survive.
// The active profile, p2, is the one with an empty name, which makes widgets that show the profile
// face the unnamed case.
void stage(AppStore& store) {
    Prefs prefs = store.prefs();
    prefs.profiles = {
        TokenProfile{
            QStringLiteral("p1"), QStringLiteral("Acme Studio"), QStringLiteral("a1b2"), {}},
        TokenProfile{QStringLiteral("p2"), QString(), QStringLiteral("9f3c"), {}}};
    prefs.activeProfileID = QStringLiteral("p2");
    store.setPrefs(prefs);
    store.setAccounts({Account{QStringLiteral("acc1"), QStringLiteral("Acme")}});
}

} // namespace

// QtTest runs the private slots one after another; each builds its own fixture and sheet, so
// neither depends on what the other left behind.
class TestSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheSheet();
    void renderingIsRepeatable();
};

void TestSheet::writesTheSheet() {
    kittest::StoreFixture fixture;
    stage(*fixture.store);
    Sheet sheet(fixture.store.get());
    const QImage image = kittest::layOutAndRender(&sheet);
    // Four screens of 380 with five 20-point strips (two margins, three gaps) make 1620, and 604
    // plus two margins makes 644. At two pixels per point the image is 3240 by 1288. Adding a
    // screen to Sheet means changing the 4 and the 5 here.
    QCOMPARE(image.size(), QSize((4 * 380 + 5 * 20) * 2, (604 + 40) * 2));
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/kit-sheet.png");
    QVERIFY(image.save(path, "PNG"));
    // Reads the file back, so the test also proves that what reached the disk decodes to a picture
    // of the right size.
    QVERIFY(QImage(path).size() == image.size());
}

void TestSheet::renderingIsRepeatable() {
    kittest::StoreFixture fixture;
    stage(*fixture.store);
    Sheet first(fixture.store.get());
    const QByteArray a = png(kittest::layOutAndRender(&first));
    // The same sheet painted again without a new layout: a difference from the first result means
    // painting itself changed some state.
    const QByteArray b = png(kittest::render(&first));
    // A second sheet from the same store catches what the repaint can't: anything that varies
    // between two constructions, such as a clock or a random value.
    Sheet second(fixture.store.get());
    const QByteArray c = png(kittest::layOutAndRender(&second));
    // Needed because two failed encodings would both be empty and would compare as equal.
    QVERIFY(!a.isEmpty());
    QCOMPARE(a, b);
    QCOMPARE(a, c);
}

// Supplies main() with the application object that widgets need. The .moc include must follow,
// since a class with Q_OBJECT declared in a .cpp file gets its generated code that way.
QTEST_MAIN(TestSheet)
#include "tst_sheet.moc"
