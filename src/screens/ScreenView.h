#pragma once

// The base of every screen of the popover, and how to write one.
//
// 1. Build once. The root makes a screen when its key changes (Resolve.h: kind, zone or bucket,
//    and the record editor's "new" or record id) and keeps it while the key stays. The
//    constructor builds every widget the screen can show, through `setScaffold(header, tabs)`
//    and the `make…` factories below (they wire the store and the seams; zone screens derive
//    from `ZoneScreen` for `zone()`, `makeDomainHeader()` and `makeDomainTabs()`), and adds its
//    body and footer to the returned `Screen`. It does not fill in store-derived values: the
//    root calls `sync()` right after construction, before the screen is shown.
//
// 2. sync(). Only the root listens to the store. After any number of store changes in one turn
//    of the event loop it calls the current screen's `refresh()`, which syncs the kit parts the
//    screen made with the factories (header bar, "Updated …") and then calls `sync()`. Every
//    screen writes it in two steps: a static `look(…)` computes a `Look`, a plain value of all
//    the screen shows, from the store's values (and the screen's own state, such as a search or
//    a chosen period), and `apply(look)` writes it to the widgets; tests check looks as data.
//
//        void R2View::sync() {
//            apply(look(store().r2(), store().account()));
//        }
//
//    `apply` updates derived widgets only: set a text, a colour, a visibility, the rows of a
//    list, each compared before it is written (the kit's setters compare,
//    `Kit::PaintedList::setRows` repaints only changed rows). It never writes a widget that
//    holds the user's input (a line edit's text, the chosen segment, a menu choice), so focus,
//    cursor, selection and typed text survive every store change. `store()` is const: sync
//    never writes the store; handlers change it through `writableStore()`. Nor does sync start a
//    task (use `startKeyed`, which starts it a turn later).
//
// 3. Appearance. `appeared()` runs each time the screen comes on screen: when the root installs
//    it while the popover is shown, and each time the popover is shown again. Start the screen's
//    loaders there, through `run(...)`. A task keyed by a value (the zone id; for traffic the
//    zone id and the period; for settings the profile and first zone) goes through
//    `startKeyed(slot, key, start)`: it starts when the key differs from the one last started
//    under that slot during this appearance; call it from `appeared()` and again wherever the
//    key may change (a handler, or `sync()`). Hiding the popover destroys nothing.
//
// 4. Tasks. `run(task, what)` runs a coroutine nobody awaits; whatever it throws is logged.
//    A task that goes on after a `co_await` is a static member taking `TaskGuard<MyView>` and
//    its other parameters by value; after every `co_await` it returns when the guard is false
//    (the root may have replaced and deleted the screen, the store may be gone) and looks
//    entries up again by id:
//
//        // in the class: static QCoro::Task<> save(TaskGuard<OnboardingView> self, QString token);
//        void OnboardingView::startSave() {
//            run(save(guard(this), m_field->text()), QStringLiteral("Saving the token"));
//        }
//        QCoro::Task<> OnboardingView::save(TaskGuard<OnboardingView> self, QString token) {
//            const bool saved = co_await self.store->saveToken(token, QString());
//            if (!self)
//                co_return;          // replaced while the token was being checked
//            if (saved)
//                self->m_field->clear();
//        }
//
//    A route set inside a click handler is safe: the root replaces the screen a turn later.
//    `ask` and `execMenu` run a nested event loop; the root never deletes a screen while one of
//    its dialogs or menus is open, so the handler returns through a live screen, but the screen
//    may have been replaced meanwhile (`onScreen()` is then false) and the store may have
//    changed: look entries up again by id after they return.
//
// 5. Seams. Dialogs, menus, the clipboard, the browser, the clock, the locale and the time zone
//    go through `ask`, `chooseSaveFile`, `execMenu`, `copyText`, `openUrl`, `now()`,
//    `seams().locale` and `seams().timeZone`: window-modal to the popover, plain text, Escape
//    chooses the cancel button. Build menus with `Kit::menuText` for outside data, set
//    `Qt::PlainText` on every label and escape tooltips with `Kit::tooltip`.
//
// 6. Long lists are one `Kit::PaintedList` (kit/PaintedList.h) with rows as values and a
//    `Kit::RowPainter` for the elements around the texts; never a widget per row.
//
// 7. Pictures. tests/screens/ScreenHarness.h builds a store with sample state through its
//    setters, hosts a `RootView` with fake seams and renders it at device pixel ratio 2:
//
//        screentest::Harness h;
//        h.sampleAccount();                           // token, zones, DNS, R2, Workers …
//        h.store().setRoute(route::Overview{QStringLiteral("1")});
//        h.show();                                    // lays out, shows, runs the root's pass
//        h.savePng(QStringLiteral("overview"));       // <build>/tests/screens/overview.png
//
//    A test-only screen can stand in for one of the table (`Harness::Options::factory`), as
//    tests/screens/ProbeView does.

#include "core/Detached.h"
#include "kit/Dashboard.h"
#include "screens/Seams.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class AppStore;
class DashboardLink;
class Screen;
class TopHeader;
class Updater;
class UpdatedText;
class AccountTabs;

// What the root hands to every screen it builds.
struct ScreenContext {
    AppStore* store = nullptr;
    std::shared_ptr<const Seams> seams;
    Updater* updater = nullptr; // read by the settings screen only
};

// What a screen's task holds across a suspension: the screen and the store, both weak.
template <class S> struct TaskGuard {
    QPointer<S> screen;
    QPointer<AppStore> store;

    explicit operator bool() const { return screen && store; }
    S* operator->() const { return screen.data(); }
};

class ScreenView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(ScreenContext context, QWidget* parent = nullptr);
    ~ScreenView() override;

    // ---- Called by the root ----------------------------------------------------------------

    // Syncs the kit parts made with the factories, then the screen itself.
    void refresh();
    // The screen came on screen (installed while shown, or the popover shown again); nothing
    // while it is on screen already.
    void appear();
    // The popover hid, or the screen was replaced.
    void disappear();
    bool onScreen() const { return m_onScreen; }

    Screen* scaffold() const { return m_scaffold; }

protected:
    // Re-reads the store; see the notes at the top.
    virtual void sync() {}
    // Starts what the screen loads when it comes on screen.
    virtual void appeared() {}

    // The store as `sync()` and the screen's reading code see it.
    const AppStore& store() const { return *m_context.store; }
    // The store to change: for handlers, `appeared()` and the loaders they start; never `sync()`.
    AppStore& writableStore() const { return *m_context.store; }
    const Seams& seams() const { return *m_context.seams; }
    Updater& updater() const { return *m_context.updater; }
    const ScreenContext& context() const { return m_context; }

    // What a task of `screen` holds across its suspensions.
    template <class S> static TaskGuard<S> guard(S* screen) {
        return TaskGuard<S>{QPointer<S>(screen), static_cast<ScreenView*>(screen)->storePointer()};
    }
    QPointer<AppStore> storePointer() const;

    // Runs a task nobody awaits; `what` names it in the log line if it throws.
    template <class T> void run(QCoro::Task<T> task, const QString& what) {
        detach(std::move(task), what);
    }
    // Runs `start` a turn later, when the screen is on screen and `key` is not the key last
    // started under `slot` during this appearance.
    void startKeyed(const QString& slot, const QString& key, std::function<void()> start);

    // ---- Building ---------------------------------------------------------------------------

    // Makes the screen's scaffold with its header and tabs (either may be null) and fills the
    // screen with it; call once, from the constructor.
    Screen* setScaffold(QWidget* header, QWidget* tabs);
    TopHeader* makeTopHeader(const QString& plain, const QString& accent);
    AccountTabs* makeAccountTabs(int current);
    DashboardLink* makeDashboardLink(const QString& title, const QString& path,
                                     Kit::LinkOptions options = {});
    // "Updated …" on the seams' clock, with the store's time of the last refresh.
    UpdatedText* makeUpdatedText();
    // Runs `sync` before every `sync()` of the screen (for parts of the kit that read the store).
    void followStore(QWidget* part, std::function<void()> sync);

    // ---- Seams, over this screen's window -----------------------------------------------------

    int ask(const Alert& alert);
    std::optional<QString> chooseSaveFile(const SaveRequest& request);
    QAction* execMenu(QMenu* menu, const QPoint& at);
    void copyText(const QString& text);
    void openUrl(const QUrl& url);
    QDateTime now() const;

private:
    struct Follower {
        QPointer<QWidget> part;
        std::function<void()> sync;
    };

    ScreenContext m_context;
    Screen* m_scaffold = nullptr;
    std::vector<Follower> m_followers;
    std::map<QString, QString> m_started; // slot → key, during this appearance
    bool m_onScreen = false;
};
