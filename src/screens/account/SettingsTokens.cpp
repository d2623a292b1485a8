// The settings screen's token section: the profile rows, the row menu, the three token forms
// with their saves, and removing a profile.

#include "screens/account/SettingsView.h"

#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Fields.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Menus.h"
#include "kit/Palette.h"
#include "kit/Text.h"

#include <QBoxLayout>
#include <QMenu>

#include <algorithm>

namespace {

// Keeps the profile rows and at most one token form in step with the store. Each look passes
// through applyTokens, which matches rows to profiles by id and then updates the form. openForm
// and closeForm set and clear m_editing, m_form and m_formHost together, and both advance
// m_formSerial so that a finished save can tell whether its form is still the open one. Saving and
// removing a token run as coroutines that may outlive the screen, so they test their guard after
// the wait before touching a member.
std::optional<TokenProfile> profileWithID(const AppStore& store, const QString& id) {
    for (const TokenProfile& p : store.prefs().profiles)
        if (p.id == id)
            return p;
    return std::nullopt;
}

} // namespace

QWidget* SettingsView::buildTokenSection() {
    m_tokenCaption = new CaptionLine(0.66);
    m_profiles = new HLGroup;

    m_removalNote = new ErrorNote(removalFailedText());
    m_removalBox = inset(m_removalNote, 0, 8, 0, 0);
    // The box is hidden rather than the note inside it, so the margin of 8 above the note
    // disappears as well.
    m_removalBox->hide();

    m_addLine = new QWidget;
    auto* line = new QHBoxLayout(m_addLine);
    line->setContentsMargins(2, 0, 2, 0);
    line->setSpacing(8);
    line->addWidget(new TextButton("plus", QStringLiteral("Add another token"), [this] {
        openForm(Editing{Editing::Kind::add, {}});
    }));
    line->addStretch(1);
    line->addWidget(makeDashboardLink(QStringLiteral("Create token"),
                                      QStringLiteral("profile/api-tokens"), {.small = true}));
    // The slot outlives the line in it: openForm hides m_addLine and puts the new-token form into
    // this same layout. Hiding the slot itself would hide the form too.
    m_addSlot = inset(m_addLine, 0, 8, 0, 0);

    m_keyringNote = new Kit::TextFlow(
        QStringLiteral("Tokens are stored in the system keyring. They never leave this device "
                       "except to call the Cloudflare API."),
        Kit::font(12), HL::muted);
    return sectionOf(
        {m_tokenCaption, m_profiles, m_removalBox, m_addSlot, inset(m_keyringNote, 2, 6, 2, 0)});
}

// Rows go first because applyRows can close the form when its profile is gone. `look.form` was
// worked out before that, and applyForm then ignores it since m_form is null.
void SettingsView::applyTokens(const TokensLook& look) {
    m_tokenCaption->setTexts(look.caption, look.status);
    m_tokenCaption->setValueColor(look.statusColor);
    applyRows(look.rows);
    applyForm(look.form);
}

// ---- Profile rows ---------------------------------------------------------------------------

std::vector<ProfileRow*> SettingsView::profileRows() const {
    return m_rows;
}

// Gives null when no row has the id, which callers must expect: a profile can be in the store
// before its row is made.
ProfileRow* SettingsView::profileRow(const QString& id) const {
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [&id](const ProfileRow* row) { return row->id() == id; });
    return it == m_rows.end() ? nullptr : *it;
}

// The callbacks receive the id from the row and look nothing up by position, so they stay right
// when rows before this one are removed.
ProfileRow* SettingsView::makeRow(const QString& id) {
    return new ProfileRow(
        id,
        [this](const QString& chosen) {
            run(writableStore().activate(chosen, false), QStringLiteral("Switching the token"));
        },
        [this](const QString& chosen, QWidget* from) { openRowMenu(chosen, from); });
}

// The rows follow the store's list: rows of removed profiles go, new profiles are added at the
// end. Any other change of order builds the rows again.
void SettingsView::applyRows(const std::vector<ProfileRow::Look>& rows) {
    const auto listed = [&rows](const QString& id) {
        return std::any_of(rows.begin(), rows.end(),
                           [&id](const ProfileRow::Look& row) { return row.id == id; });
    };
    // First pass: drop the rows whose profile is no longer listed. What remains is compared with
    // the list by position below.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (listed((*it)->id())) {
            ++it;
            continue;
        }
        // The form has to close while its row is still in m_rows, because closeForm finds the row
        // by id to show it again. closeForm leaves m_rows alone, so the iterator stays valid.
        if (m_editing && m_editing->kind != Editing::Kind::add && m_editing->id == (*it)->id())
            closeForm();
        m_profiles->remove(*it);
        it = m_rows.erase(it);
    }
    // The remaining rows must be the start of the new list. From A, B, C to A, C, D: B has gone, A
    // and C match positions 0 and 1, and D is appended. From A, B to B, A the first comparison
    // fails and everything is rebuilt. The size test keeps rows[i] within range.
    bool inOrder = m_rows.size() <= rows.size();
    for (std::size_t i = 0; inOrder && i < m_rows.size(); ++i)
        inOrder = m_rows[i]->id() == rows[i].id;
    if (!inOrder) {
        rebuildRows(rows);
    } else {
        for (std::size_t i = m_rows.size(); i < rows.size(); ++i) {
            m_rows.push_back(makeRow(rows[i].id));
            m_profiles->add(m_rows.back());
        }
    }
    // Both branches leave one row for each entry, in the same order, so the index is valid for
    // both lists.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setLook(rows[i]);
}

void SettingsView::rebuildRows(const std::vector<ProfileRow::Look>& rows) {
    // A replace or rename form sits among the rows in the group and is tied to one of them. The
    // new-token form lies outside the group, so it stays open with what was typed.
    if (m_editing && m_editing->kind != Editing::Kind::add)
        closeForm();
    for (ProfileRow* row : m_rows)
        m_profiles->remove(row);
    m_rows.clear();
    for (const ProfileRow::Look& row : rows) {
        m_rows.push_back(makeRow(row.id));
        m_profiles->add(m_rows.back());
    }
}

void SettingsView::openRowMenu(const QString& id, QWidget* from) {
    // The profile is looked up again at the click. If it has left the store since the row was last
    // synced, no menu opens.
    const std::optional<TokenProfile> profile = profileWithID(store(), id);
    if (!profile)
        return;
    const std::optional<TokenProfile> active = store().activeProfile();
    QMenu* menu = Kit::newMenu(this);
    // The active profile gets no "Use this token" entry; with no active profile, each row offers
    // it.
    if (!active || active->id != id)
        Kit::addMenuItem(menu, QStringLiteral("Use this token"), false, [this, id] {
            run(writableStore().activate(id, false), QStringLiteral("Switching the token"));
        });
    Kit::addMenuItem(menu, QStringLiteral("Rename\u2026"), false, [this, id] {
        openForm(Editing{Editing::Kind::rename, id});
    });
    Kit::addMenuItem(menu, QStringLiteral("Replace token\u2026"), false, [this, id] {
        openForm(Editing{Editing::Kind::replace, id});
    });
    menu->addSeparator();
    Kit::markDestructive(
        Kit::addMenuItem(menu, QStringLiteral("Remove"), false, [this, id] { removeProfile(id); }));
    // The menu can be destroyed while execMenu is still running, for instance along with this
    // screen. The QPointer is then null and deleting it does nothing. For the same reason no
    // member may be used after execMenu returns.
    const QPointer<QMenu> shown(menu);
    execMenu(menu, from->mapToGlobal(QPoint(0, from->height() + 2)));
    delete shown.data();
}

// ---- Forms ----------------------------------------------------------------------------------

void SettingsView::openForm(Editing editing) {
    std::optional<TokenProfile> profile;
    if (editing.kind != Editing::Kind::add) {
        // The check comes before closeForm, so a request for a vanished profile leaves the form
        // that is already open untouched.
        profile = profileWithID(store(), editing.id);
        if (!profile)
            return;
    } else {
        editing.id.clear();
    }
    closeForm();
    // With a first form at serial 1, opening another closes it (2) and counts again (3). A save
    // started at 1 then no longer matches and leaves the newer form alone.
    ++m_formSerial;
    m_editing = editing;

    TokenForm::Fields fields;
    // The kind decides the fields: add has both, replace only the token, rename only the name.
    // `profile` is set for replace and rename, so dereferencing it there is valid.
    switch (editing.kind) {
    case Editing::Kind::add:
        fields.namePlaceholder = QStringLiteral("Name (optional, e.g. Client X)");
        fields.tokenPlaceholder = QStringLiteral("Paste token");
        break;
    case Editing::Kind::replace:
        fields.tokenPlaceholder = replacePlaceholder(*profile);
        break;
    case Editing::Kind::rename:
        fields.namePlaceholder = QStringLiteral("Name");
        fields.name = profile->name;
        break;
    }
    DashboardLink* link =
        fields.tokenPlaceholder
            ? makeDashboardLink(QStringLiteral("Create token"),
                                QStringLiteral("profile/api-tokens"), {.small = true})
            : nullptr;
    auto* form = new TokenForm(
        fields, link, [this] { save(); }, [this] { cancel(); });
    form->setOnEdited([this] { syncForm(); });
    m_form = form;
    if (editing.kind == Editing::Kind::add) {
        m_addLine->hide();
        m_addSlot->layout()->addWidget(form);
        m_formHost = form;
    } else {
        ProfileRow* row = profileRow(editing.id);
        QWidget* host = inset(form, 10, 10, 10, 10);
        // The form takes the index of its row, or the end of the group if there is no such row.
        // The row is hidden, not removed, so m_rows still matches the store's list and closeForm
        // can bring it back.
        m_profiles->insert(row ? m_profiles->indexOf(row) : int(m_profiles->items().size()), host);
        if (row)
            row->hide();
        m_formHost = host;
    }
    // Messages left by an earlier attempt are cleared before syncForm reads the store's error, or
    // the new form would open showing them.
    writableStore().setTokenError(std::nullopt);
    showRemovalFailed(false);
    syncForm();
    form->focusFirst();
}

void SettingsView::closeForm() {
    // With nothing open the serial must not move, and openForm can call this unconditionally.
    if (!m_editing && !m_formHost)
        return;
    ++m_formSerial;
    if (m_editing && m_editing->kind != Editing::Kind::add) {
        // The row may be missing if its profile was removed, so the lookup is tested before it is
        // shown.
        if (ProfileRow* row = profileRow(m_editing->id))
            row->show();
        if (m_formHost)
            m_profiles->remove(m_formHost);
    } else {
        if (m_formHost) {
            m_formHost->hide();
            m_formHost->deleteLater(); // Cancel may be the button that closes it
        }
        m_addLine->show();
    }
    // Cleared last, since the branches above need the kind and the id. A form waiting for deletion
    // is also out of reach of later syncs from here on.
    m_editing.reset();
    m_form = nullptr;
    m_formHost = nullptr;
}

void SettingsView::cancel() {
    closeForm();
    showRemovalFailed(false);
    writableStore().setTokenError(std::nullopt);
}

std::optional<SettingsView::Draft> SettingsView::draft() const {
    if (!m_editing || !m_form)
        return std::nullopt;
    // `saving` is the gate's state, not this form's: a token save started elsewhere also shows as
    // running here and blocks this form.
    return Draft{*m_editing, m_form->nameDraft(), m_form->draft(), m_gate->busy()};
}

bool SettingsView::canSave() const {
    const std::optional<Draft> inputs = draft();
    return inputs && canSave(*inputs);
}

void SettingsView::syncForm() {
    applyForm(formLook(draft(), store().prefs().profiles, store().tokenError()));
}

void SettingsView::applyForm(const std::optional<FormLook>& look) {
    // The look may have been computed before the form closed, so the members are checked as well
    // as the look.
    if (!look || !m_form || !m_editing)
        return;
    m_form->setError(look->error);
    m_form->setSaveState(look->saving, look->saveEnabled);
    if (look->placeholder && m_form->tokenField())
        m_form->tokenField()->setPlaceholder(*look->placeholder);
}

// The button and Return share one guard: nothing while a token is being saved, by this form or
// anyone else, so one token is never checked and stored twice.
void SettingsView::save() {
    if (!m_editing || !canSave() || m_gate->busy())
        return;
    const Editing editing = *m_editing;
    // A rename is finished when the call returns. It therefore takes no hold on the gate and
    // closes the form right away.
    if (editing.kind == Editing::Kind::rename) {
        writableStore().renameProfile(editing.id, m_form->nameDraft());
        cancel();
        return;
    }
    // Only a new profile takes a name from the form. A replacement passes an empty name together
    // with the id of the profile whose token changes.
    const QString name = editing.kind == Editing::Kind::add ? m_form->nameDraft() : QString();
    const std::optional<QString> replacing =
        editing.kind == Editing::Kind::replace ? std::optional<QString>(editing.id) : std::nullopt;
    // The hold moves into the task, which keeps the gate busy for the whole wait. When no hold is
    // given, another save has it and this one does not start.
    std::optional<SaveGate::Hold> hold = m_gate->begin();
    if (!hold)
        return;
    run(saveTask(guard(this), m_form->draft(), name, replacing, m_formSerial, std::move(*hold)),
        QStringLiteral("Saving a token"));
}

// Static, with parameters taken by value: the coroutine is suspended while the store works, and by
// then the form, its fields and the screen may all be gone. Edits made meanwhile do not change the
// token being saved.
QCoro::Task<> SettingsView::saveTask(TaskGuard<SettingsView> self, QString token, QString name,
                                     std::optional<QString> replacing, int formSerial,
                                     SaveGate::Hold hold) {
    const QPointer<AppStore> store = self.store;
    const bool saved = co_await store->saveToken(std::move(token), std::move(name), replacing);
    // The screen may be gone: a sign-out or the last profile's removal shows onboarding.
    if (!self)
        co_return;
    { const SaveGate::Hold ended = std::move(hold); } // this form's save has ended
    // Only the form that started the save closes: another may have been opened meanwhile.
    if (saved && self->m_formSerial == formSerial)
        self->cancel();
    // After a failed save the form is still open, and this shows the store's error and the
    // button's new state. After a successful one there is usually no form left and it does
    // nothing.
    self->syncForm();
}

// ---- Removing -------------------------------------------------------------------------------

void SettingsView::removeProfile(const QString& id) {
    // signOutAsked uses the same flag, so a removal and a sign-out started from this screen never
    // run together.
    if (m_removing)
        return;
    m_removing = true;
    showRemovalFailed(false);
    run(removeTask(guard(this), id), QStringLiteral("Removing a token"));
}

QCoro::Task<> SettingsView::removeTask(TaskGuard<SettingsView> self, QString id) {
    const QPointer<AppStore> store = self.store;
    const bool removed = co_await store->removeProfile(std::move(id));
    if (!self)
        co_return;
    // Reset on success and failure alike; left set, it would block further removals and the
    // sign-out.
    self->m_removing = false;
    self->showRemovalFailed(!removed);
}

void SettingsView::showRemovalFailed(bool failed) {
    // The text is replaced only for a failure. When the note is being hidden, its old text stays
    // and is not seen.
    if (failed)
        m_removalNote->setMessage(removalFailedText(store().removalError()));
    // isHidden() reports the box's own flag, whereas isVisible() would also be false while the
    // whole screen is off screen. The two are equal just when a change is due: hidden and failed
    // shows the box, shown and not failed hides it.
    if (m_removalBox->isHidden() == failed)
        m_removalBox->setVisible(failed);
}
