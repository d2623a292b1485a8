// The settings screen's look as data, without a store: the token caption and the profile rows for
// each number of profiles, active one and state of the token; the open form's message, save
// button and placeholder; the rights of the token while a probe runs and after; the updates
// section for each state of the updater; the general switches in their order.

#include "kit/Palette.h"
#include "screens/account/SettingsView.h"

#include <QtTest>

using Kind = SettingsView::Editing::Kind;
using Look = SettingsView::Look;

namespace {

// The fourth field stays empty for each profile built here, so the looks compared below rest on
// id, name and tail alone.
TokenProfile profile(const QString& id, const QString& name, const QString& tail) {
    return TokenProfile{id, name, tail, std::nullopt};
}

// Profiles "p1" ("P1") to "pN".
Prefs numbered(int count, const QString& active) {
    Prefs prefs;
    // Ids and names count from 1 but tails count from 0, so numbered(2, "p1") gives p1 with tail
    // "0000" and p2 with tail "0001". A row that took its mask from the wrong field would
    // therefore not match.
    for (int i = 0; i < count; ++i)
        prefs.profiles.push_back(profile(QStringLiteral("p%1").arg(i + 1),
                                         QStringLiteral("P%1").arg(i + 1),
                                         QStringLiteral("000%1").arg(i)));
    // The id is stored without checking that such a profile exists; tokens_data() relies on this
    // to build prefs whose active id matches no row.
    if (!active.isEmpty())
        prefs.activeProfileID = active;
    return prefs;
}

// The fields are, in order, the version, whether the updater is enabled, whether a check can
// start, and whether checks are automatic.
const SettingsView::UpdaterState testBuild{QStringLiteral("1.0"), false, true, false};

// The defaults describe a state with validity unknown, no rights, no probe and no form, so a test
// names just what it varies. The order differs from that of SettingsView::look(): tokenError comes
// last here but third there.
Look lookOf(const Prefs& prefs, std::optional<bool> valid = std::nullopt,
            const std::vector<Capability>& caps = {}, bool busy = false,
            const SettingsView::UpdaterState& updater = testBuild,
            const std::optional<SettingsView::Draft>& draft = std::nullopt,
            const std::optional<QString>& tokenError = std::nullopt) {
    return SettingsView::look(prefs, valid, tokenError, caps, busy, updater, draft);
}

// A profile row as "label|glyph|colour|tooltip".
QString rowText(const QString& label, const Kit::Symbol& glyph, const QColor& color,
                const QString& tooltip) {
    // Joining the parts gives one string per row, so a whole list of rows can be compared at once
    // and a mismatch prints readably. QColor::name() yields "#rrggbb", so a difference in alpha
    // alone would not be noticed.
    return QStringList{label, glyph.name(), color.name(), tooltip}.join(QLatin1Char('|'));
}

// Sends a real row through the same formatting as the expected ones. The id and the masked token
// are not part of the text; tokens() compares them separately.
QString rowText(const ProfileRow::Look& row) {
    return rowText(row.label, row.glyph, row.color, row.tooltip);
}

// The colour is a parameter because the active row's glyph turns red once the token is known to be
// invalid, while its shape and tooltip stay the same.
QString active(const QString& label, const QColor& color) {
    return rowText(label, "checkmark.circle.fill", color, QStringLiteral("In use"));
}

QString other(const QString& label) {
    return rowText(label, "circle", HL::faint, QStringLiteral("Switch to this token"));
}

} // namespace

// Each test slot runs once for each row that its _data slot adds. Column names and types there
// must match the QFETCH lines, which look values up by name at run time.
class TestSettingsLook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tokens_data();
    void tokens();
    void form_data();
    void form();
    void rights_data();
    void rights();
    void updates_data();
    void updates();
    void general_data();
    void general();
};

void TestSettingsLook::tokens_data() {
    QTest::addColumn<Prefs>("prefs");
    QTest::addColumn<int>("valid"); // -1: not known yet
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("statusColor");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("signOut");

    // With no profiles the caption and the sign-out label keep their singular forms; the plural
    // ones start at two profiles.
    QTest::newRow("no profile") << numbered(0, {}) << -1 << "API TOKEN"
                                << "Checking" << HL::inkSoft << QStringList{} << "Sign out";
    // Validity that is not known yet leaves the glyph emerald, so red stands for a definite
    // "invalid" and not for a missing answer.
    QTest::newRow("one, checking")
        << numbered(1, "p1") << -1 << "API TOKEN"
        << "Checking" << HL::inkSoft << QStringList{active("P1", HL::emerald)} << "Sign out";
    QTest::newRow("one, valid") << numbered(1, "p1") << 1 << "API TOKEN"
                                << "Valid" << HL::inkSoft << QStringList{active("P1", HL::emerald)}
                                << "Sign out";
    QTest::newRow("two, invalid: the active glyph red")
        << numbered(2, "p1") << 0 << "API TOKENS"
        << "Invalid" << HL::red << QStringList{active("P1", HL::red), other("P2")} << "Remove all";
    QTest::newRow("three, the second in use")
        << numbered(3, "p2") << 1 << "API TOKENS"
        << "Valid" << HL::inkSoft
        << QStringList{other("P1"), active("P2", HL::emerald), other("P3")} << "Remove all";
    // "p9" matches neither profile, so both rows are drawn as switchable ones. The status still
    // reads "Valid" because it follows the validity passed in, not the list.
    QTest::newRow("the active id no longer listed")
        << numbered(2, "p9") << 1 << "API TOKENS"
        << "Valid" << HL::inkSoft << QStringList{other("P1"), other("P2")} << "Remove all";
    Prefs unnamed;
    unnamed.profiles = {profile("p1", QString(), "abcd")};
    unnamed.activeProfileID = QStringLiteral("p1");
    // An empty name falls back to a label built from the tail: "abcd" becomes "Token ••abcd".
    QTest::newRow("a profile without a name")
        << unnamed << 1 << "API TOKEN"
        << "Valid" << HL::inkSoft << QStringList{active("Token \u2022\u2022abcd", HL::emerald)}
        << "Sign out";
}

void TestSettingsLook::tokens() {
    QFETCH(Prefs, prefs);
    QFETCH(int, valid);
    QFETCH(QString, caption);
    QFETCH(QString, status);
    QFETCH(QColor, statusColor);
    QFETCH(QStringList, rows);
    QFETCH(QString, signOut);
    // The column's -1 becomes an empty optional, 0 becomes false and 1 becomes true. The explicit
    // std::optional<bool> gives both branches of the conditional a common type.
    const Look look = lookOf(prefs, valid < 0 ? std::nullopt : std::optional<bool>(valid == 1));
    QCOMPARE(look.tokens.caption, caption);
    QCOMPARE(look.tokens.status, status);
    QCOMPARE(look.tokens.statusColor, statusColor);
    QStringList shown;
    for (const ProfileRow::Look& row : look.tokens.rows)
        shown << rowText(row);
    QCOMPARE(shown, rows);
    // Each row belongs to its profile and masks all but the tail.
    QCOMPARE(look.tokens.rows.size(), prefs.profiles.size());
    // The size comparison above returns from the test on a mismatch, which keeps the indexing of
    // rows in range.
    for (std::size_t i = 0; i < prefs.profiles.size(); ++i) {
        QCOMPARE(look.tokens.rows[i].id, prefs.profiles[i].id);
        // The mask is eight bullets and then the tail, whatever the profile: the second one of
        // numbered(2, "p1") ends in "0001".
        QCOMPARE(look.tokens.rows[i].masked,
                 QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022") +
                     prefs.profiles[i].tail);
    }
    QCOMPARE(look.signOut, signOut);
    QVERIFY(!look.tokens.form); // no form open
}

void TestSettingsLook::form_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<bool>("saveEnabled");
    QTest::addColumn<QString>("placeholder"); // empty: none written

    using E = std::optional<QString>;
    // The kinds travel through the table as plain ints, and form() casts them back to Kind.
    const int add = int(Kind::add);
    const int replace = int(Kind::replace);
    const int rename = int(Kind::rename);
    // An added profile needs a token but no name; the next row has it the other way round and
    // cannot be saved.
    QTest::newRow("add, a token typed") << add << ""
                                        << ""
                                        << "tok" << false << E() << true << "";
    QTest::newRow("add, a name only") << add << ""
                                      << "Work"
                                      << "" << false << E() << false << "";
    QTest::newRow("add, checking") << add << ""
                                   << ""
                                   << "tok" << true << E() << false << "";
    // Three spaces count as a typed token here, so the button stays enabled, whereas a rename made
    // of blanks alone disables it.
    QTest::newRow("add, the store's message: spaces may be saved again")
        << add << ""
        << ""
        << "   " << false << E(QStringLiteral("Paste an API token first.")) << true << "";
    QTest::newRow("rename, blanks and a tab") << rename << "p1"
                                              << " \t "
                                              << "" << false << E() << false << "";
    QTest::newRow("rename, a name") << rename << "p1"
                                    << " X "
                                    << "" << false << E() << true << "";
    QTest::newRow("replace: the placeholder names the profile")
        << replace << "p1"
        << ""
        << "" << false << E() << false << "Paste new token for Acme Studio";
    QTest::newRow("replace an unnamed profile, checking")
        << replace << "p2"
        << ""
        << "tok" << true << E() << false << "Paste new token for Token \u2022\u2022abcd";
    // An id that is no longer listed yields no placeholder, yet the form still exists and a typed
    // token can be saved.
    QTest::newRow("replace, its profile gone") << replace << "p9"
                                               << ""
                                               << "tok" << false << E() << true << "";
}

void TestSettingsLook::form() {
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, token);
    QFETCH(bool, saving);
    QFETCH(std::optional<QString>, error);
    QFETCH(bool, saveEnabled);
    QFETCH(QString, placeholder);
    Prefs prefs;
    prefs.profiles = {profile("p1", QStringLiteral("Acme Studio"), "9f3c"),
                      profile("p2", QString(), "abcd")};
    prefs.activeProfileID = QStringLiteral("p1");
    const SettingsView::Draft draft{{Kind(kind), id}, name, token, saving};
    const Look look = lookOf(prefs, true, {}, false, testBuild, draft, error);
    // This must come before the dereference below, since look.tokens.form is an optional.
    QVERIFY(look.tokens.form);
    const SettingsView::FormLook& form = *look.tokens.form;
    QCOMPARE(form.error, error);
    QCOMPARE(form.saving, saving);
    QCOMPARE(form.saveEnabled, saveEnabled);
    // An absent placeholder and an empty one compare equal here, which lets the table write "" for
    // none.
    QCOMPARE(form.placeholder.value_or(QString()), placeholder);
    // Building the form's look directly from the draft must give the same result as going through
    // the whole screen's look.
    QCOMPARE(SettingsView::formLook(draft, prefs.profiles, error), look.tokens.form);
    // Without a form open, the message has nowhere to show.
    QVERIFY(!lookOf(prefs, true, {}, false, testBuild, std::nullopt, error).tokens.form);
}

void TestSettingsLook::rights_data() {
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("shown"); // each row's tag, or "checking"

    // The unknown state appears twice with settled ones between, so a rule that went by position
    // or changed the whole list would fail.
    const QList<int> mixed{int(CapState::read), int(CapState::unknown), int(CapState::none),
                           int(CapState::edit), int(CapState::unknown)};
    QTest::newRow("settled: the unknown ones unverified")
        << mixed << false << QStringList{"Read", "Unverified", "Not granted", "Edit", "Unverified"};
    QTest::newRow("probing: only the unknown ones check")
        << mixed << true << QStringList{"Read", "checking", "Not granted", "Edit", "checking"};
    QTest::newRow("no rights listed") << QList<int>{} << true << QStringList{};
}

void TestSettingsLook::rights() {
    QFETCH(QList<int>, states);
    QFETCH(bool, busy);
    QFETCH(QStringList, shown);
    std::vector<Capability> caps;
    // The size is read before the push, so the rights are named "Right 0", "Right 1" and so on.
    for (int state : states)
        caps.push_back(Capability{QStringLiteral("Right %1").arg(caps.size()), CapState(state)});
    const Look look = lookOf(numbered(1, "p1"), true, caps, busy);
    QStringList seen;
    for (const PermissionRow::Look& row : look.permissions)
        seen << (row.checking ? QStringLiteral("checking") : row.tag);
    // Comparing the full lists also fixes the number of rows, which keeps the index loop below in
    // range.
    QCOMPARE(seen, shown);
    // Each row is its right's own look.
    for (std::size_t i = 0; i < caps.size(); ++i)
        QCOMPARE(look.permissions[i],
                 PermissionRow::look(caps[i].state, busy && caps[i].state == CapState::unknown));
}

void TestSettingsLook::updates_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("canCheck");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("autoCheck");

    QTest::newRow("test build") << "1.0" << false << true << false << "v1.0"
                                << "Off in test builds";
    QTest::newRow("live build, checking daily")
        << "2.3.1-beta" << true << true << true << "v2.3.1-beta"
        << "Check for new versions every day";
    // The caption keeps promising a daily check although automatic is false: it depends on whether
    // the updater is enabled, and the switch's position is reported separately.
    QTest::newRow("live build, a check running") << "2.3.1" << true << false << false << "v2.3.1"
                                                 << "Check for new versions every day";
}

void TestSettingsLook::updates() {
    QFETCH(QString, version);
    QFETCH(bool, enabled);
    QFETCH(bool, canCheck);
    QFETCH(bool, automatic);
    QFETCH(QString, label);
    QFETCH(QString, autoCheck);
    // Three bools stand side by side, so swapping two would still compile. Each pair differs in at
    // least one row of the table, which makes a mix-up show.
    const SettingsView::UpdaterState updater{version, enabled, canCheck, automatic};
    const Look look = lookOf(numbered(1, "p1"), true, {}, false, updater);
    const SettingsView::UpdatesLook& updates = look.updates;
    QCOMPARE(updates.version, label);
    QCOMPARE(updates.autoCheck, autoCheck);
    QCOMPARE(updates.autoEnabled, enabled);
    QCOMPARE(updates.automatic, automatic);
    QCOMPARE(updates.canCheck, canCheck);
}

void TestSettingsLook::general_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("open at login") << 0;
    QTest::newRow("certificate expiry alerts") << 1;
    QTest::newRow("traffic spike alerts") << 2;
    QTest::newRow("unproxied records") << 3;
}

void TestSettingsLook::general() {
    QFETCH(int, index);
    Prefs prefs = numbered(1, "p1");
    // This order must match both the row order in general_data() and the order of the switches in
    // the look's general array.
    bool* fields[] = {&prefs.openAtLogin, &prefs.sslAlerts, &prefs.spikeAlerts,
                      &prefs.warnUnproxied};
    // Clearing the four switches first makes the test independent of their defaults in Prefs.
    for (bool* field : fields)
        *field = false;
    *fields[index] = true;
    // One switch is on in each run: index 2 sets spikeAlerts and expects {false, false, true,
    // false}, so two switches in exchanged places would be caught.
    std::array<bool, 4> expected{};
    expected[std::size_t(index)] = true;
    QCOMPARE(lookOf(prefs).general, expected);
}

QTEST_MAIN(TestSettingsLook)
#include "tst_settingslook.moc"
