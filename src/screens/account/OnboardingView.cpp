/*
 * Builds the form that asks for a token and runs its save. The constructor makes the widgets;
 * `sync()` then gathers the store's errors, the active profile, the gate and the field's text, has
 * `look()` decide what they mean and `apply()` write it to the widgets. A save needs a hold from
 * the gate, so one runs at a time, and a coroutine passes the text to the store. The make
 * functions have to run before the first `sync()`, since they fill pointers that `apply()` uses.
 */
#include "screens/account/OnboardingView.h"

#include "core/AppStore.h"
#include "kit/Buttons.h"
#include "kit/Cards.h"
#include "kit/Fields.h"
#include "kit/Fonts.h"
#include "kit/Headers.h"
#include "kit/Palette.h"
#include "kit/Pills.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "kit/Titles.h"

#include <QBoxLayout>
#include <QUrl>

namespace {

// A vertical stack without spacing: a section's caption over its content.
QWidget* section(const QString& caption, const QList<QWidget*>& children) {
    // Adding a widget to the layout also makes it a child of `box`, so the one returned pointer
    // carries the whole section.
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new SectionLabel(caption));
    for (QWidget* child : children)
        stack->addWidget(child);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return box;
}

} // namespace

OnboardingView::OnboardingView(ScreenContext context, QWidget* parent)
    : ScreenView(std::move(context), parent)
    , m_gate(new SaveGate(&store(), this)) {
    // The top header's frame without its buttons and menu.
    auto* header = new Kit::HeaderBar(14);
    header->add(new Kit::Badge);
    QVBoxLayout* block = header->addTitleBlock();
    block->addWidget(new TitleText(QStringLiteral("Connect "), QStringLiteral("Cloudflare")));
    block->addWidget(
        new Kit::TextLine(QStringLiteral("One read-only API token"), Kit::font(12), HL::muted));
    Screen* frame = setScaffold(header, nullptr);

    frame->addContent(new Note("lock", NoteStyle::rule, keyringText()));
    frame->addContent(makeKeyringNote());
    frame->addContent(makeTokenSection());
    frame->addContent(makePermissions());

    m_save = new HLButton(saveTitle(), {.primary = true, .small = true, .disabled = true},
                          [this] { save(); });
    frame->addFooter(makeDashboardLink(QStringLiteral("Create token"),
                                       QStringLiteral("profile/api-tokens"), {.small = true}));
    frame->addFooterStretch();
    frame->addFooter(m_save);

    connect(m_field, &InputField::submitted, this, &OnboardingView::save);
    // The Save button follows the field and the gate as well as the store.
    connect(m_field, &InputField::edited, this, &OnboardingView::sync);
    connect(m_gate, &SaveGate::changed, this, &OnboardingView::sync);
}

QString OnboardingView::saveTitle() {
    return QStringLiteral("Save to Keyring");
}

// The host is taken from the API client's own default base, so the sentence keeps naming the right
// host if that base changes.
QString OnboardingView::keyringText() {
    return QStringLiteral("Your token is saved in the system keyring and only sent to ") +
           QUrl(CFClient::defaultBase()).host() + QLatin1Char('.');
}

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// `makePermissions()` compares the tags as text: a tag other than "Optional" gets no ring.
const std::vector<std::pair<QString, QString>>& OnboardingView::permissions() {
    static const std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("Zone \u00b7 Zone, DNS, SSL and Certificates"), QStringLiteral("Read")},
        {QStringLiteral("Zone \u00b7 Analytics"), QStringLiteral("Read")},
        {QStringLiteral("Account \u00b7 Account Analytics"), QStringLiteral("Read")},
        {QStringLiteral("Account \u00b7 Workers R2 Storage, Workers, Pages, Tunnels"),
         QStringLiteral("Read")},
        {QStringLiteral("Zone \u00b7 DNS \u00b7 Edit"), QStringLiteral("Optional")},
        {QStringLiteral("Cache & Performance \u00b7 Cache Purge \u00b7 Purge"),
         QStringLiteral("Optional")},
    };
    return rows;
}

QWidget* OnboardingView::makeKeyringNote() {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_keyringText = new Kit::TextFlow(QString(), Note::textFont(), Note::textColor());
    stack->addWidget(m_keyringText);
    // The profile is looked up at the click, not when the button is made, so a press acts on the
    // profile active then; with none it does nothing.
    m_retry = new HLButton(QStringLiteral("Try Again"), {.small = true}, [this] {
        if (const std::optional<TokenProfile> profile = store().activeProfile())
            run(writableStore().activate(profile->id, false), QStringLiteral("Reading the token"));
    });
    stack->addWidget(m_retry, 0, Qt::AlignLeft);
    m_keyringNote = new Note("exclamationmark.triangle", NoteStyle::warn, content);
    // Hidden explicitly, so that showing the screen does not show the note with it; `apply()`
    // brings it up once there is a keyring error.
    m_keyringNote->setVisible(false);
    return m_keyringNote;
}

QWidget* OnboardingView::makeTokenSection() {
    m_field = new TokenField(QStringLiteral("Paste token"));
    m_error = new Kit::TextFlow(QString(), Kit::font(12), HL::red);
    // The error text has a wrapper of its own so that the 6-pixel margin above it is hidden along
    // with it.
    auto* message = new QWidget;
    auto* inset = new QVBoxLayout(message);
    inset->setContentsMargins(2, 6, 2, 0);
    inset->addWidget(m_error);
    message->setVisible(false);
    return section(QStringLiteral("API token"), {m_field, message});
}

QWidget* OnboardingView::makePermissions() {
    auto* group = new HLGroup;
    for (const auto& [permission, tag] : permissions()) {
        auto* row = new HLRow(34);
        // Centred on the row like the tag, also when it wraps onto a second line.
        row->box()->addWidget(
            new Kit::TextFlow(permission, Kit::font(12.5, QFont::Medium), HL::ink), 1,
            Qt::AlignVCenter);
        row->add(new Tag(tag, {.ring = tag == QLatin1String("Optional")}));
        group->add(row);
    }
    return section(QStringLiteral("Suggested permissions"), {group});
}

void OnboardingView::sync() {
    apply(look(store().tokenError(), store().keyringError(), store().activeProfile().has_value(),
               store().loading(), m_gate->busy(), !m_field->text().isEmpty()));
}

void OnboardingView::apply(const Look& look) {
    // The wrapper made in `makeTokenSection()`. The error text must stay its direct child, or
    // another widget would be shown and hidden here.
    QWidget* message = m_error->parentWidget();
    if (look.error && m_error->text() != *look.error)
        m_error->setPlainText(*look.error);
    message->setVisible(look.error.has_value());
    if (look.keyring && m_keyringText->text() != *look.keyring)
        m_keyringText->setPlainText(*look.keyring);
    m_keyringNote->setVisible(look.keyring.has_value());
    m_retry->setVisible(look.retry);
    m_retry->setEnabled(look.retryEnabled);
    m_save->setTitle(look.saveTitle);
    m_save->setEnabled(look.saveEnabled);
}

OnboardingView::Look OnboardingView::look(const std::optional<QString>& tokenError,
                                          const std::optional<QString>& keyringError, bool stored,
                                          bool loading, bool saving, bool typed) {
    Look look;
    look.error = tokenError;
    look.keyring = keyringError;
    // Only a stored token can be read again; while it is read, the button waits.
    look.retry = stored;
    look.retryEnabled = !loading;
    // While a save runs the title reads "Checking…" and the button is off whatever is typed;
    // otherwise it is on with text and off without.
    look.saveTitle = saving ? QStringLiteral("Checking\u2026") : saveTitle();
    look.saveEnabled = !saving && typed;
    return look;
}

void OnboardingView::appeared() {
    m_field->edit()->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::save() {
    std::optional<SaveGate::Hold> hold = m_gate->begin();
    if (!hold)
        return; // a save runs already: its outcome follows
    // The coroutine gets its own copy of the text, so later typing does not change the token being
    // saved. The hold moves in with it and lasts as long as the coroutine does.
    run(saveTask(guard(this), m_field->text(), std::move(*hold)),
        QStringLiteral("Saving the token"));
}

// The parameters are taken by value and live in the coroutine's frame, so the token and the hold
// do not depend on the screen. `self` is tested after the wait because the screen may be gone by
// then. A failed save leaves the text in the field for another try.
QCoro::Task<> OnboardingView::saveTask(TaskGuard<OnboardingView> self, QString token,
                                       SaveGate::Hold hold) {
    const bool saved = co_await self.store->saveToken(token, QString());
    // On success the token is applied: the root has replaced this screen, or is about to.
    if (saved && self)
        self->m_field->clear();
    Q_UNUSED(hold); // dropped here: the form's save has ended
}
