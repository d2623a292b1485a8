#pragma once

// What the account screens' tests share: showing a route on the sample account, reading an
// error note, and a harness signed in against the fake servers.

#include "ScreenHarness.h"

#include "core/AccountFixture.h"
#include "kit/Pills.h"

#include <QRegularExpression>

#include <memory>

namespace screentest {

// Shows the route on the sample account (with its account list emptied when `account` is false)
// and hands back the screen, null when another one is shown.
template <class S> S* showOn(Harness& h, const Route& route, bool account = true) {
    if (!account)
        h.store().setAccounts({});
    h.store().setRoute(route);
    h.show();
    return h.screen<S>();
}

// Grouped counts as the United States write them ("18,204") while it lives.
struct UsLocale {
    QLocale saved;
    UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~UsLocale() { QLocale::setDefault(saved); }
    UsLocale(const UsLocale&) = delete;
    UsLocale& operator=(const UsLocale&) = delete;
};

// A picture's name for the current data row: "bucket-listed-a-further-page".
inline QString pictureName(const QString& screen) {
    QString tag = QString::fromLatin1(QTest::currentDataTag()).toLower();
    tag.replace(QRegularExpression(QStringLiteral("[^a-z0-9.]+")), QStringLiteral("-"));
    return screen + QLatin1Char('-') + tag;
}

// The message of a note shown; empty while it is hidden.
inline QString noteText(const ErrorNote* note) {
    return note->isHidden() ? QString() : note->message();
}

// A screens harness whose store talks to the fake Cloudflare API and a fake R2 endpoint that
// checks every request's signature: a token for the account "acc-1" is saved (in the test's own
// keyring, emptied of Orvex's items before and after) and the refresh that follows has run to
// its end.
struct LiveAccount {
    LiveAccount() { fixture::clearKeychain(); }
    ~LiveAccount() {
        h.reset();
        account_fixture::drain();
        fixture::clearKeychain();
    }
    LiveAccount(const LiveAccount&) = delete;
    LiveAccount& operator=(const LiveAccount&) = delete;

    FakeServer api;
    FakeS3 s3{account_fixture::tokenID, account_fixture::secretOf(account_fixture::token)};
    std::unique_ptr<Harness> h;

    bool signIn() {
        using namespace fixture;
        api.script(
            "GET", fixture::api + "/zones",
            {ScriptedReply::json(
                200, ok("[]",
                        R"({"page":1,"per_page":50,"total_pages":1,"count":0,"total_count":0})"))});
        api.script("GET", fixture::api + "/accounts",
                   {ScriptedReply::json(200, ok(list({account("acc-1", "Acme")})))});
        api.onJson("GET", fixture::api + "/user/tokens/verify", 200,
                   ok(R"({"id":")" + account_fixture::tokenID.toUtf8() + R"("})"));
        Harness::Options options;
        options.restBase = api.origin() + QString::fromLatin1(fixture::api);
        options.r2Endpoint = s3.origin();
        options.persist = true;
        h = std::make_unique<Harness>(options);
        AppStore& store = h->store();
        if (!await(store.saveToken(account_fixture::token, QString())))
            return false;
        const bool refreshed =
            QTest::qWaitFor([&store] { return store.lastUpdated() && !store.loading(); }, 20000) &&
            account_fixture::drain();
        api.clearRequests();
        return refreshed && store.account().has_value();
    }

    AppStore& store() { return h->store(); }

    // True once the browser's listing and the folder measurements it started have ended.
    bool listed() {
        AppStore& s = store();
        return account_fixture::drain() && QTest::qWaitFor([&s] { return !s.browse().loading; });
    }
};

} // namespace screentest
