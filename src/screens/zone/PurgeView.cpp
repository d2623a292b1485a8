/*
 * Turns the chosen mode and the typed text into a purge request and shows how it goes. The mode is
 * an index into modes(), which supplies the texts and the kind of purge. runPurge() splits the
 * text with items(), checks it with canRun(), asks confirmation() when the preference is set, and
 * hands the request to the store. The store's purge state then comes back through sync(), look()
 * and apply(); typing takes a shorter path, syncButton(), that updates just the button.
 */
#include "screens/zone/PurgeView.h"

#include "access/Fmt.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Inputs.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Titles.h"
#include "screens/zone/Figures.h"
#include "screens/zone/LinesField.h"

#include <QPointer>

namespace {

const QString kNoPurgeRight = QStringLiteral("Cache & Performance \u00b7 Cache Purge \u00b7 Purge");

QFont monoText() {
    return Kit::font(12, QFont::Normal, Kit::Design::mono);
}

// "Clears every cached file for <zone>. The next visitors …", the zone's name monospaced.
QList<Kit::TextRun> everythingText(const QString& zoneName) {
    // The zone's name has to stay the second of these runs: apply() compares the run at index 1 to
    // see whether the note needs new text.
    return {Kit::TextRun{QStringLiteral("Clears every cached file for "), {}, {}},
            Kit::TextRun{zoneName, monoText(), {}},
            Kit::TextRun{QStringLiteral(
                             ". The next visitors hit your origin until the cache warms up again."),
                         {},
                         {}}};
}

// One UTF-16 unit is enough to decide, as none of these characters needs a surrogate pair. A
// "\r\n" counts as two breaks; the empty piece between them is dropped by items().
bool isLineBreak(char16_t c) {
    switch (c) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

HLRow* switchRow(const QString& title, const QString& subtitle, HLSwitch* toggle) {
    auto* row = new HLRow(44);
    row->add(new RowText(title, subtitle));
    row->add(toggle);
    return row;
}

// A switch bound to one of the purge preferences: it reads the store and writes only when the
// user flips it.
Kit::Binding<bool> prefBinding(const QPointer<AppStore>& store, bool Prefs::*field) {
    // The weak pointer covers a store that is destroyed before the switch: reads then give false
    // and writes do nothing. The member pointer lets one function serve both preferences.
    return {[store, field] { return store ? store->prefs().*field : false; },
            [store, field](bool on) {
                // The store gets an edit of one field instead of a whole Prefs value, so flipping
                // a switch cannot overwrite the other preferences with older values.
                if (store)
                    store->updatePrefs([field, on](Prefs& p) { p.*field = on; });
            }};
}

} // namespace

const std::array<PurgeView::Mode, 4>& PurgeView::modes() {
    using K = AppStore::PurgeKind;
    // The position in this table is the mode number used throughout. "Everything" must stay first,
    // because showMode(), look(), canRun() and confirmation() test for mode 0; its editor texts
    // are empty since showMode() does not read them for that mode.
    static const std::array<Mode, 4> table{{
        {QStringLiteral("Everything"), QStringLiteral("Purge everything"), QString(), QString(),
         QString(), K::everything},
        {QStringLiteral("URLs"), QStringLiteral("Purge URLs"), QStringLiteral("URLs"),
         QStringLiteral("https://example.com/css/site.css\nhttps://example.com/img/hero.jpg"),
         QStringLiteral("Up to 30 URLs per request. Use full URLs including the scheme."),
         K::files},
        {QStringLiteral("Hostnames"), QStringLiteral("Purge hostnames"),
         QStringLiteral("Hostnames"), QStringLiteral("www.example.com\ncdn.example.com"),
         QStringLiteral("Clears everything cached under those hostnames. Available on all plans."),
         K::hosts},
        {QStringLiteral("Tags"), QStringLiteral("Purge tags"), QStringLiteral("Cache tags"),
         QStringLiteral("blog\nproduct-1042"),
         QStringLiteral("Matches the Cache-Tag response header. Enterprise plans only."), K::tags},
    }};
    return table;
}

PurgeView::PurgeView(ScreenContext context, Zone zone, QWidget* parent)
    : ZoneScreen(std::move(context), std::move(zone), parent) {
    // Inside the constructor the name zone means the parameter, which has already been moved into
    // the base class, so the zone has to be read through this->zone().
    m_header = new SubHeader(QStringLiteral("Purge "), QStringLiteral("cache"), this->zone().name,
                             true, [this] { leave(); });
    // The segments are made from modes() in table order, so the index a segment reports can be
    // used as the mode without translation.
    QStringList titles;
    for (const Mode& mode : modes())
        titles.append(mode.title);
    m_seg = new Seg(titles, m_mode, false, [this](int index) { select(index); });
    Screen* frame = setScaffold(m_header, Kit::tabsSlot(m_seg));

    // The mode block: the warning and the figures at risk, or the editor and its hint.
    m_everything =
        new Note("exclamationmark.triangle", NoteStyle::warn, everythingText(this->zone().name));
    frame->addContent(m_everything);
    m_risk = new Tile;
    m_risk->add(new Kit::TextLine(QStringLiteral("At risk right now"), Kit::font(12), HL::muted));
    m_riskRate = new Kit::TextLine(QString(), Kit::font(21, QFont::Medium), HL::ink);
    m_riskRate->setTabularDigits(true);
    m_risk->add(m_riskRate);
    m_riskCount =
        new Kit::TextLine(QString(), Kit::font(11.5, QFont::Medium, Kit::Design::mono), HL::muted);
    m_risk->add(m_riskCount);
    frame->addContent(m_risk);
    // The editor exists in every mode and is only hidden for "Everything", so m_field can be read
    // without checking the mode.
    m_editorBlock = makeEditor();
    frame->addContent(m_editorBlock);
    m_hint = new Note("info.circle", NoteStyle::plain, QString());
    frame->addContent(m_hint);

    frame->addContent(makeSwitches());
    m_done = new Note("checkmark", NoteStyle::rule, QString());
    m_done->hide();
    frame->addContent(m_done);
    m_failed = new ErrorNote(QString());
    m_failed->hide();
    frame->addContent(m_failed);
    // This note is built once and neither hidden nor changed afterwards, so it is on screen
    // whether or not the token has the right.
    m_lock = new Note("lock", NoteStyle::rule,
                      QList<Kit::TextRun>{{QStringLiteral("Purging needs a token with "), {}, {}},
                                          {kNoPurgeRight, monoText(), {}},
                                          {QStringLiteral("."), {}, {}}});
    frame->addContent(m_lock);

    frame->addFooterStretch();
    m_cancel = new HLButton(QStringLiteral("Cancel"), {}, [this] { leave(); });
    frame->addFooter(m_cancel);
    m_purge = new HLButton(modes()[0].cta, {.primary = true}, [this] { runPurge(); });
    frame->addFooter(m_purge);

    // Sets up the block for mode 0, matching the button title above. It comes after the widgets it
    // shows and hides have been created.
    showMode();
}

QWidget* PurgeView::makeEditor() {
    m_fieldLabel = new SectionLabel(QString(), QStringLiteral("one per line"));
    m_field = new LinesField;
    // A keystroke updates the button without rebuilding the whole look. The slot uses m_purge,
    // which the constructor creates after this editor, so the text must not change before
    // construction is complete.
    connect(m_field, &LinesField::textChanged, this, &PurgeView::syncButton);
    return Kit::captioned(m_fieldLabel, {m_field});
}

QWidget* PurgeView::makeSwitches() {
    auto* group = new HLGroup;
    m_confirm = new HLSwitch(prefBinding(storePointer(), &Prefs::purgeConfirm), false,
                             QStringLiteral("Confirm before purging"));
    group->add(switchRow(QStringLiteral("Confirm before purging"),
                         QStringLiteral("Ask once more with the exact scope"), m_confirm));
    m_notify = new HLSwitch(prefBinding(storePointer(), &Prefs::purgeNotify), false,
                            QStringLiteral("Notify when finished"));
    group->add(switchRow(QStringLiteral("Notify me when finished"),
                         QStringLiteral("Purges can take a few seconds to spread"), m_notify));
    return group;
}

// ---- Behaviour ------------------------------------------------------------------------------

void PurgeView::select(int index) {
    // The index is later cast to an unsigned type to read the table, where -1 would become a huge
    // position.
    if (index < 0 || index >= int(modes().size()))
        return;
    m_mode = index;
    m_seg->setSelected(index);
    // The order matters: sync() comes last, so that it shows the new mode together with a purge
    // state that has already been cleared.
    showMode();
    clearFinished();
    sync();
}

// Handles only what depends on the mode alone. The risk tile also needs statistics, so its
// visibility is decided in look().
void PurgeView::showMode() {
    const Mode& mode = modes()[std::size_t(m_mode)];
    const bool lists = m_mode != 0;
    m_everything->setVisible(!lists);
    m_editorBlock->setVisible(lists);
    m_hint->setVisible(lists);
    // For "Everything" the hidden editor keeps its caption, hint and typed text, so the lines are
    // still there when a list mode is chosen again.
    if (lists) {
        m_fieldLabel->setTexts(mode.label, QStringLiteral("one per line"));
        m_field->setPlaceholder(mode.placeholder);
        m_hint->text()->setPlainText(mode.hint);
    }
}

void PurgeView::appeared() {
    clearFinished();
}

void PurgeView::clearFinished() {
    // A running purge keeps its state: its outcome is still to come, and the button stays
    // disabled until it does.
    const AppStore::PurgeState& state = store().purgeState();
    // This looks at the store's state itself, not at shownState(), so a finished purge of another
    // zone is cleared as well. A state that is already idle is not written again.
    if (state.kind != AppStore::PurgeState::Kind::running && state != AppStore::PurgeState::idle())
        writableStore().setPurgeState(AppStore::PurgeState::idle());
}

// While another zone's purge runs this gives idle, so that purge neither disables the button here
// nor puts its outcome on this screen.
AppStore::PurgeState PurgeView::shownState() const {
    return store().purgeState().of(zone().id);
}

void PurgeView::leave() {
    writableStore().setRoute(route::Overview{zone().id});
}

void PurgeView::runPurge() {
    // What the purge acts on, taken once, at the press.
    const int mode = m_mode;
    const AppStore::PurgeKind kind = modes()[std::size_t(mode)].kind;
    // The text is read in every mode, so with "Everything" the list may still hold lines typed for
    // another mode; canRun() and confirmation() ignore them there.
    const QStringList lines = items(m_field->text());
    // The button's own condition is tested again, because this method is public and can be called
    // without a click on an enabled button.
    if (!canRun(shownState(), store().canPurge(), mode, lines))
        return;
    // 30 URLs pass and 31 do not. canRun() leaves the limit out, so the button stays enabled and
    // the press explains the problem. The message goes through the purge state, so it appears like
    // any failed purge and is cleared the same way.
    if (kind == AppStore::PurgeKind::files && lines.size() > kMaxUrls) {
        writableStore().setPurgeState(AppStore::PurgeState::failed(
            zone().id,
            QStringLiteral("Cloudflare accepts up to 30 URLs per request. You entered %1.")
                .arg(lines.size())));
        return;
    }
    // A copy, so that the request keeps the zone the user was asked about, whatever happens to
    // this view during the alert.
    const Zone target = zone();
    if (store().prefs().purgeConfirm) {
        // The alert is modal and events go on behind it, so this view may be deleted before ask()
        // returns; the pointer is null then. Below, self is tested before any member is used, and
        // storePointer() before store(). Answer 0 is the "Purge" button of confirmation().
        const QPointer<PurgeView> self(this);
        const int answer = ask(confirmation(mode, target.name, lines));
        // Replaced while the alert was open (the zone gone, another route): nothing to do here.
        if (answer != 0 || !self || self->isHidden() || !self->storePointer() ||
            !store().zone(target.id))
            return;
    }
    run(writableStore().purge(target, kind, lines), QStringLiteral("Purging the cache"));
}

void PurgeView::sync() {
    const auto entry = store().stats().constFind(AppStore::statsKey(zone().id, StatRange::h24));
    const std::optional<Loadable<ZoneStats>> stats =
        entry == store().stats().constEnd() ? std::nullopt : std::optional(*entry);
    apply(
        look(zone().name, stats, shownState(), store().canPurge(), m_mode, items(m_field->text())));
}

void PurgeView::apply(const Look& look) {
    m_header->setTrailing(look.zoneName);
    const QList<Kit::TextRun> runs = everythingText(look.zoneName);
    // Only the name can differ, as the text around it is constant, so comparing this one run
    // avoids setting the same runs at each sync.
    if (m_everything->text()->runs().at(1).text != runs.at(1).text)
        m_everything->text()->setRuns(runs);

    // Missing figures leave the old texts in place; the tile is hidden instead, since look.risk is
    // true only when there are figures.
    if (look.rate)
        m_riskRate->setText(*look.rate);
    if (look.count)
        m_riskCount->setText(*look.count);
    m_risk->setVisible(look.risk);

    // The switches read the preferences through their own bindings, which is why Look has no
    // fields for them.
    m_confirm->sync();
    m_notify->sync();

    if (look.done && m_done->text()->text() != *look.done)
        m_done->text()->setPlainText(*look.done);
    if (look.failed && m_failed->message() != *look.failed)
        m_failed->setMessage(*look.failed);
    m_done->setVisible(look.done.has_value());
    m_failed->setVisible(look.failed.has_value());

    applyButton(look.button);
}

// The arguments must match those sync() gives to look(), or the button would change depending on
// whether a keystroke or a store update came last.
void PurgeView::syncButton() {
    applyButton(button(shownState(), store().canPurge(), m_mode, items(m_field->text())));
}

void PurgeView::applyButton(const Button& button) {
    m_purge->setTitle(button.title);
    if (m_purge->isEnabled() != button.enabled)
        m_purge->setEnabled(button.enabled);
}

PurgeView::Look PurgeView::look(const QString& zoneName,
                                const std::optional<Loadable<ZoneStats>>& stats,
                                const AppStore::PurgeState& state, bool canPurge, int mode,
                                const QStringList& items) {
    Look look;
    look.zoneName = zoneName;
    const bool figures = stats && stats->value;
    if (figures) {
        const Totals& now = stats->value->current;
        look.rate = Figures::percent(Figures::cacheRate(now)) + QStringLiteral(" cache hit rate");
        // The current totals cover 24 hours, which is why the count can be given per day without
        // scaling.
        look.count = QStringLiteral("About ") + Fmt::compact(now.cached) +
                     QStringLiteral(" cached requests a day");
    }
    // The texts above are filled in for every mode, but the tile is shown only for "Everything".
    look.risk = mode == 0 && figures;
    if (state.kind == AppStore::PurgeState::Kind::done)
        look.done = state.message;
    if (state.kind == AppStore::PurgeState::Kind::failed)
        look.failed = state.message;
    look.button = button(state, canPurge, mode, items);
    return look;
}

PurgeView::Button PurgeView::button(const AppStore::PurgeState& state, bool canPurge, int mode,
                                    const QStringList& items) {
    const bool running = state.kind == AppStore::PurgeState::Kind::running;
    // canRun() refuses while a purge is running, so the "Purging…" title always comes with a
    // disabled button.
    return {running ? QStringLiteral("Purging\u2026") : modes()[std::size_t(mode)].cta,
            canRun(state, canPurge, mode, items)};
}

// ---- Derived values -------------------------------------------------------------------------

QStringList PurgeView::items(const QString& input) {
    QStringList lines;
    qsizetype start = 0;
    // The loop goes one step past the last character, so the end of the text closes the last line
    // as a break would. For "a\r\n b" it cuts "a" at 1, an empty piece at 2 and " b" at 5, giving
    // "a" and "b". An empty input gives an empty list.
    for (qsizetype i = 0; i <= input.size(); ++i) {
        // The bound is tested first, because at the extra step there is no character to read.
        if (i < input.size() && !isLineBreak(input[i].unicode()))
            continue;
        const QString line = Fmt::trimBlanks(input.mid(start, i - start));
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

bool PurgeView::canRun(const AppStore::PurgeState& state, bool canPurge, int mode,
                       const QStringList& items) {
    if (state.kind == AppStore::PurgeState::Kind::running || !canPurge)
        return false;
    // "Everything" needs no lines; the list modes need at least one that is not blank.
    return mode == 0 || !items.isEmpty();
}

Alert PurgeView::confirmation(int mode, const QString& zoneName, const QStringList& lines) {
    Alert alert;
    alert.message =
        modes()[std::size_t(mode)].cta + QStringLiteral(" for ") + zoneName + QLatin1Char('?');
    if (mode == 0) {
        alert.details = QStringLiteral("Every cached file will be removed.");
    } else if (lines.size() <= kListedItems) {
        // Up to and including 30 lines are listed in full. With 35 the text shows the first 30 and
        // "… and 5 more". There, arg() applies to the closing phrase alone, before it is appended,
        // so a "%1" inside a typed line is left as it is.
        alert.details = lines.join(QLatin1Char('\n'));
    } else {
        // A long list would push the buttons off the screen: the first lines, and all of them
        // behind the details button.
        alert.details = lines.mid(0, kListedItems).join(QLatin1Char('\n')) +
                        QStringLiteral("\n\u2026 and %1 more").arg(lines.size() - kListedItems);
        // Set only for a shortened list, so the user can still check every line before agreeing.
        alert.detailedText = lines.join(QLatin1Char('\n'));
    }
    // The order is part of the contract with runPurge(), which takes answer 0 as consent, and
    // cancelButton is an index into this list. Swapping the two titles alone would make "Cancel"
    // start the purge.
    alert.buttons = {QStringLiteral("Purge"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    return alert;
}
