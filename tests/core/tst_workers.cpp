// The Workers, Pages and Tunnels overview against the fake API: the merge of script rows with
// the analytics, each list failing, Pages deployment states, tunnel connectors, the requests
// sent, the unforced/forced rule and a token or account switch while a load runs.

#include "AccountFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace account_fixture;

namespace {

// Runs loadWorkers against a scripted server and checks what the store makes of three lists
// (scripts, projects, tunnels) and one GraphQL answer. A slot scripts the replies first, then
// mostly calls loaded(), which forces a load and returns the value; rows are compared as short
// strings, so a data table can state a whole result in one cell. Where something has to happen
// during a load, a held GraphQL reply keeps it open until the server is released. Each test row
// starts with a new signed-in Fixture, so replies and store state never carry over.
const QByteArray base = "/accounts/acc-1";

// A script's id is what the overview later shows as the row's name. It goes into the JSON
// unescaped, so pass plain names only.
QByteArray scripts(const QList<QByteArray>& ids) {
    QList<QByteArray> items;
    for (const QByteArray& id : ids)
        items << R"({"id":")" + id + R"(","created_on":"2024-01-01T00:00:00Z"})";
    return ok(list(items));
}

// The rows sit under "workers" because the store's query gives the analytics field that alias; the
// fake answer has to use the same name.
QByteArray invocations(const QList<QByteArray>& rows) {
    return gql(R"({"viewer":{"accounts":[{"workers":)" + list(rows) + "}]}}");
}

// One analytics row; a negative CPU time leaves the quantiles out.
QByteArray invocation(const QByteArray& name, double requests, double errors, double cpu = -1) {
    // Fifteen digits keep 1234567 as it is; the default of six would write 1.23457e+06.
    auto number = [](double v) { return QByteArray::number(v, 'g', 15); };
    QByteArray row =
        R"({"sum":{"requests":)" + number(requests) + R"(,"errors":)" + number(errors) + "}";
    // Zero still writes the quantiles; only a negative value leaves them out.
    if (cpu >= 0)
        row += R"(,"quantiles":{"cpuTimeP50":)" + number(cpu) + "}";
    return row + R"(,"dimensions":{"scriptName":")" + name + R"("}})";
}

// One entry in each, so that in listFailures a count of 1 means the list was read and 0 that it
// was missing.
const QByteArray oneProject = ok(R"([{"name":"site","production_branch":"main"}])");
const QByteArray oneTunnel = ok(R"([{"id":"t1","name":"home","status":"healthy"}])");

// "name requests/errors p50" per row, "-" for no CPU time.
QStringList rendered(const std::vector<WorkerRow>& rows) {
    // Rows stay in the order given, so comparing the result checks the store's sorting too. For
    // example, {"api", 3, 0, 0.5} gives "api 3/0 0.5". Twelve digits keep a time such as 1234.567
    // whole, where six would cut it to 1234.57.
    QStringList out;
    for (const WorkerRow& r : rows)
        out << QStringLiteral("%1 %2/%3 %4")
                   .arg(r.name)
                   .arg(r.requests)
                   .arg(r.errors)
                   .arg(r.p50ms ? QString::number(*r.p50ms, 'g', 12) : QStringLiteral("-"));
    return out;
}

// Turns a word from the data table into a reply. A refusal has an HTTP error status, two kinds are
// a 200 with an unusable body, and a dropped connection brings no HTTP answer at all. Any other
// word gives okBody, so a new kind of failure needs its own branch here.
ScriptedReply replyOf(const QByteArray& kind, const QByteArray& okBody) {
    if (kind == "refused")
        return ScriptedReply::json(403, refused(10000, "Authentication error"));
    // The item has neither an id nor a name, so the same body can stand in for different lists.
    if (kind == "undecodable")
        return ScriptedReply::json(200, ok(R"([{"no_name":1}])"));
    if (kind == "no result")
        return ScriptedReply::json(200, ok("null"));
    if (kind == "dropped")
        return dropped();
    return ScriptedReply::json(200, okBody);
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which Qt Test then runs once
// for each row.
class TestWorkers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void merge_data();
    void merge();
    void listFailures_data();
    void listFailures();
    void pages_data();
    void pages();
    void tunnels_data();
    void tunnels();
    void pagedLists_data();
    void pagedLists();
    void requestsWithEncodedAccount();
    void unforcedKeepsAValueForcedReloads();
    void tokenSwitchWhileLoading_data();
    void tokenSwitchWhileLoading();
    void accountSwitchWhileLoading();
    void droppedLoadEndsItsFlag();

private:
    // The defaults are empty but successful lists, so a test names only the list it is about and
    // the load still succeeds. The GraphQL answer is not covered; each test scripts that itself.
    void serveLists(const QByteArray& scriptList = scripts({}),
                    const QByteArray& projects = ok("[]"), const QByteArray& tunnels = ok("[]")) {
        f->onGet(base + "/workers/scripts", 200, scriptList);
        f->onGet(base + "/pages/projects", 200, projects);
        f->onGet(base + "/cfd_tunnel", 200, tunnels);
    }
    // Forced, because a store that already holds a value would send nothing for an unforced call
    // and the test would see the old one.
    WorkersData loaded() { return valueAfter(f->store->loadWorkers(true), f->store->workers()); }

    std::unique_ptr<Fixture> f;
};

// Qt Test calls init and cleanup around each data row, not just around each slot. If signing in
// fails, the row's test function is not run.
void TestWorkers::init() {
    f = std::make_unique<Fixture>();
    QVERIFY(f->signIn());
}

void TestWorkers::cleanup() {
    // Ends the old store and server before the next init; the assignment there would otherwise
    // build the new fixture while the old one still lives.
    f.reset();
}

void TestWorkers::merge_data() {
    QTest::addColumn<QByteArray>("scriptList");
    QTest::addColumn<QByteArray>("analytics");
    // Rows are expected with the most requests first, whatever order the analytics had: below,
    // "bare" with 0 requests arrives before "a" with 1 and is shown after it.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("analyticsError"); // "" for none

    // The 750 microseconds of "a" are shown as 0.75 ms. "b" is only in the script list, so it has
    // zeros and no CPU time.
    QTest::newRow("listed script without analytics comes with zeros")
        << scripts({"a", "b"}) << invocations({invocation("a", 5, 1, 750)})
        << QStringList{"a 5/1 0.75", "b 0/0 -"} << "";
    QTest::newRow("analytics of an unlisted script give a row")
        << scripts({"a"}) << invocations({invocation("z", 9, 2), invocation("a", 2, 0)})
        << QStringList{"z 9/2 -", "a 2/0 -"} << "";
    // For "a", 3 + 2 requests make 5, and the 750 stays because the later row has no CPU time. For
    // "c", 1 + 1 make 2 and 0 + 1 errors make 1, while the later 2500 replaces the 1000 and gives
    // 2.5, not a mean.
    QTest::newRow("duplicate rows add up, CPU time from the later row that has one")
        << scripts({})
        << invocations({invocation("a", 3, 1, 750), invocation("c", 1, 0, 1000),
                        invocation("a", 2, 0), invocation("c", 1, 1, 2500)})
        << QStringList{"a 5/1 0.75", "c 2/1 2.5"} << "";
    // The division by 1000 keeps its fraction: 1234567 becomes 1234.567, and 1 becomes 0.001
    // instead of rounding to zero.
    QTest::newRow("CPU time in microseconds becomes milliseconds")
        << scripts({}) << invocations({invocation("big", 2, 0, 1234567), invocation("s", 1, 0, 1)})
        << QStringList{"big 2/0 1234.567", "s 1/0 0.001"} << "";
    // The 40 and 30 requests belong to no script and are left out of the result. "bare" has a name
    // but no sums, so it still gets a row.
    QTest::newRow("rows without a script name are skipped, absent sums count zero")
        << scripts({})
        << invocations({R"({"sum":{"requests":40}})", R"({"sum":{"requests":30},"dimensions":{}})",
                        R"({"dimensions":{"scriptName":"bare"}})", invocation("a", 1, 0)})
        << QStringList{"a 1/0 -", "bare 0/0 -"} << "";
    // An empty account list is an answer without rows, not an error, so analyticsError stays
    // unset.
    QTest::newRow("no account in the analytics")
        << scripts({"a"}) << gql(R"({"viewer":{"accounts":[]}})") << QStringList{"a 0/0 -"} << "";
    // GraphQL reports failures in the body of a 200 reply. Its message goes to analyticsError
    // while the listed scripts are still shown.
    QTest::newRow("analytics failing: listed scripts with zeros")
        << scripts({"a", "b"})
        << QByteArray(R"({"data":null,"errors":[{"message":"rate limited"}]})")
        << QStringList{"a 0/0 -", "b 0/0 -"} << "rate limited";
    // merge() sends each analytics body with status 200, so this refusal too is recognised by its
    // body.
    QTest::newRow("analytics refused") << scripts({"a"}) << refused(10000, "Authentication error")
                                       << QStringList{"a 0/0 -"} << "Authentication error";
}

void TestWorkers::merge() {
    QFETCH(QByteArray, scriptList);
    QFETCH(QByteArray, analytics);
    QFETCH(QStringList, rows);
    QFETCH(QString, analyticsError);

    serveLists(scriptList);
    f->onGraphql(200, analytics);
    const WorkersData data = loaded();
    QCOMPARE(rendered(data.workers), rows);
    QCOMPARE(data.analyticsError.value_or(QString()), analyticsError);
    // Failing analytics do not lower the capability: the lists could be read, and that is what
    // decides it.
    QCOMPARE(f->cap(productsRow), CapState::read);
}

// Each list may fail in any way and counts as missing; only all three missing fail the load,
// and then the value shown before stays.
void TestWorkers::listFailures_data() {
    QTest::addColumn<QByteArray>("scriptsKind");
    QTest::addColumn<QByteArray>("pagesKind");
    QTest::addColumn<QByteArray>("tunnelsKind");
    QTest::addColumn<QStringList>("rows");
    // A count of -1 marks the row in which the whole load fails; listFailures() then checks the
    // kept value and skips the counts.
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("tunnelCount");

    // Without the script list "a" is unknown, so only "z", which the analytics name, is left.
    QTest::newRow("script list refused: analytics rows only")
        << QByteArray("refused") << QByteArray("ok") << QByteArray("ok") << QStringList{"z 3/0 -"}
        << 1 << 1;
    QTest::newRow("project list undecodable")
        << QByteArray("ok") << QByteArray("undecodable") << QByteArray("ok")
        << QStringList{"z 3/0 -", "a 0/0 -"} << 0 << 1;
    QTest::newRow("tunnel list without a result")
        << QByteArray("ok") << QByteArray("ok") << QByteArray("no result")
        << QStringList{"z 3/0 -", "a 0/0 -"} << 1 << 0;
    QTest::newRow("tunnel list connection dropped")
        << QByteArray("ok") << QByteArray("ok") << QByteArray("dropped")
        << QStringList{"z 3/0 -", "a 0/0 -"} << 1 << 0;
    // Each list fails in a different way, so the overall failure cannot hang on one kind of error.
    QTest::newRow("all three failing") << QByteArray("refused") << QByteArray("dropped")
                                       << QByteArray("undecodable") << QStringList() << -1 << -1;
}

void TestWorkers::listFailures() {
    QFETCH(QByteArray, scriptsKind);
    QFETCH(QByteArray, pagesKind);
    QFETCH(QByteArray, tunnelsKind);
    QFETCH(QStringList, rows);
    QFETCH(int, pageCount);
    QFETCH(int, tunnelCount);

    // A first load that succeeds, then the row's replies.
    serveLists(scripts({"old"}), oneProject, oneTunnel);
    // Further replies on a path wait behind the earlier one, so the first load gets the answers
    // from serveLists and the second gets these.
    f->onGet(base + "/workers/scripts", replyOf(scriptsKind, scripts({"a"})));
    f->onGet(base + "/pages/projects", replyOf(pagesKind, oneProject));
    f->onGet(base + "/cfd_tunnel", replyOf(tunnelsKind, oneTunnel));
    // The same analytics serve both loads; only the script name, "old" or "a", tells which load a
    // value came from.
    f->onGraphql(200, invocations({invocation("z", 3, 0)}));
    QCOMPARE(rendered(loaded().workers), (QStringList{"z 3/0 -", "old 0/0 -"}));

    // Awaited directly, since in the last row this load ends with an error and the test needs the
    // whole Loadable, not just a value.
    await(f->store->loadWorkers(true));
    const Loadable<WorkersData>& w = f->store->workers();
    QVERIFY(!w.loading);
    QVERIFY(w.value);
    if (pageCount < 0) {
        QCOMPARE(w.error, QString("This token can't read Workers, Pages or Tunnels."));
        // "old" is still there, so the error was set beside the earlier value and did not clear
        // it.
        QCOMPARE(rendered(w.value->workers), (QStringList{"z 3/0 -", "old 0/0 -"}));
        QCOMPARE(f->cap(productsRow), CapState::none);
        return;
    }
    // One missing list is not reported as an error; it only leaves its part of the overview empty.
    QCOMPARE(w.error, std::nullopt);
    QCOMPARE(rendered(w.value->workers), rows);
    QCOMPARE(int(w.value->pages.size()), pageCount);
    QCOMPARE(int(w.value->tunnels.size()), tunnelCount);
    QCOMPARE(f->cap(productsRow), CapState::read);
}

void TestWorkers::pages_data() {
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QString>("row"); // branch|production|building|failed|deployed

    QTest::newRow("no deployment, production branch")
        << QByteArray(R"({"name":"p","production_branch":"release"})")
        << "release|false|false|false|-";
    // With neither a deployment nor a production branch, "main" is the fallback name.
    QTest::newRow("no deployment, no branch")
        << QByteArray(R"({"name":"p"})") << "main|false|false|false|-";
    // The branch that triggered the deployment wins over the production branch. The six fraction
    // digits of the date are cut to milliseconds, .123456 to .123.
    QTest::newRow("trigger branch, production, finished")
        << QByteArray(R"({"name":"p","production_branch":"main","latest_deployment":{)"
                      R"("environment":"production","created_on":"2024-05-16T08:00:00.123456Z",)"
                      R"("latest_stage":{"name":"deploy","status":"success"},)"
                      R"("deployment_trigger":{"metadata":{"branch":"feature"}}}})")
        << "feature|true|false|false|2024-05-16T08:00:00.123Z";
    // An idle stage counts as building, just like an active one. A preview without a trigger
    // branch still shows the fallback "main".
    QTest::newRow("preview, idle stage is building")
        << QByteArray(R"({"name":"p","latest_deployment":{"environment":"preview",)"
                      R"("created_on":"2024-05-16T08:00:00Z","latest_stage":{"status":"idle"}}})")
        << "main|false|true|false|2024-05-16T08:00:00.000Z";
    QTest::newRow("active stage is building")
        << QByteArray(R"({"name":"p","latest_deployment":{"latest_stage":{"status":"active"}}})")
        << "main|false|true|false|-";
    QTest::newRow("failure")
        << QByteArray(R"({"name":"p","latest_deployment":{"latest_stage":{"status":"failure"}}})")
        << "main|false|false|true|-";
    // With a capital letter the status matches no known word, so the deployment is neither failed
    // nor building.
    QTest::newRow("stage status compared exactly")
        << QByteArray(R"({"name":"p","latest_deployment":{"latest_stage":{"status":"Failure"}}})")
        << "main|false|false|false|-";
    // Empty trigger metadata falls back to the production branch. A date that cannot be read is
    // left out and does not fail the list, and without a stage nothing is building or failed.
    QTest::newRow("trigger without branch, unreadable date")
        << QByteArray(R"({"name":"p","production_branch":"prod","latest_deployment":{)"
                      R"("created_on":"yesterday","deployment_trigger":{"metadata":{}}}})")
        << "prod|false|false|false|-";
}

void TestWorkers::pages() {
    QFETCH(QByteArray, project);
    QFETCH(QString, row);

    serveLists(scripts({}), ok(list({project})));
    f->onGraphql(200, invocations({}));
    const std::vector<PageRow> pages = loaded().pages;
    // Checked before front(), which must not be called on an empty vector.
    QCOMPARE(pages.size(), size_t(1));
    const PageRow& p = pages.front();
    QCOMPARE(p.name, QString("p"));
    // Qt writes the trailing Z only for a date in UTC, so this also checks that the date was not
    // turned into local time.
    const QString deployed =
        p.deployed ? p.deployed->toString(Qt::ISODateWithMs) : QStringLiteral("-");
    QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5")
                 .arg(p.branch)
                 .arg(p.production ? "true" : "false")
                 .arg(p.building ? "true" : "false")
                 .arg(p.failed ? "true" : "false")
                 .arg(deployed),
             row);
}

void TestWorkers::tunnels_data() {
    QTest::addColumn<QByteArray>("tunnel");
    QTest::addColumn<QString>("row"); // status|connectors|version

    // Client x has two connections and y one, which makes 2 connectors, not 3. The version is that
    // of the first connection.
    QTest::newRow("distinct client ids")
        << QByteArray(R"({"id":"t","name":"n","status":"healthy","connections":[)"
                      R"({"client_id":"x","client_version":"2024.5.0"},{"client_id":"x"},)"
                      R"({"client_id":"y","client_version":"2024.4.1"}]})")
        << "healthy|2|2024.5.0";
    // Once any connection has a client id, those without are left out, so 1 of 3 counts. Only the
    // first connection is asked for a version; it has none, and the "1" of the second is not used.
    QTest::newRow("entries without client ids are not counted")
        << QByteArray(R"({"id":"t","name":"n","status":"degraded","connections":[)"
                      R"({"client_id":"x"},{"client_version":"1"},{}]})")
        << "degraded|1|-";
    // With no id to tell clients apart, each of the three connections counts as a connector.
    QTest::newRow("no client ids at all: the number of connections")
        << QByteArray(R"({"id":"t","name":"n","status":"healthy","connections":[)"
                      R"({"client_version":"1.0"},{},{}]})")
        << "healthy|3|1.0";
    QTest::newRow("no connections") << QByteArray(R"({"id":"t","name":"n","status":"down",)"
                                                  R"("connections":[]})")
                                    << "down|0|-";
    // A missing status is shown as "inactive", and missing connections count the same as an empty
    // array.
    QTest::newRow("no status, no connections member")
        << QByteArray(R"({"id":"t","name":"n"})") << "inactive|0|-";
}

void TestWorkers::tunnels() {
    QFETCH(QByteArray, tunnel);
    QFETCH(QString, row);

    serveLists(scripts({}), ok("[]"), ok(list({tunnel})));
    f->onGraphql(200, invocations({}));
    const std::vector<TunnelRow> tunnels = loaded().tunnels;
    QCOMPARE(tunnels.size(), size_t(1));
    const TunnelRow& t = tunnels.front();
    QCOMPARE(t.id, QString("t"));
    QCOMPARE(t.name, QString("n"));
    QCOMPARE(QStringLiteral("%1|%2|%3")
                 .arg(t.status)
                 .arg(t.connectors)
                 .arg(t.version.value_or(QStringLiteral("-"))),
             row);
}

// The project and tunnel lists are read page by page to their end; a list whose first page is
// the whole list costs one request.
void TestWorkers::pagedLists_data() {
    QTest::addColumn<QList<QByteArray>>("projectPages");
    QTest::addColumn<QList<QByteArray>>("tunnelPages");
    QTest::addColumn<QStringList>("projects");
    QTest::addColumn<QStringList>("tunnels");
    QTest::addColumn<QStringList>("sent");

    // Builds one page of the project list. The second argument of ok() is the paging block, whose
    // total_pages tells the store whether to ask for another page.
    auto projects = [](const QList<QByteArray>& names, int page, int pages) {
        QList<QByteArray> items;
        for (const QByteArray& n : names)
            items << R"({"name":")" + n + R"("})";
        return ok(list(items), R"({"page":)" + QByteArray::number(page) +
                                   R"(,"per_page":10,"total_pages":)" + QByteArray::number(pages) +
                                   "}");
    };
    // The same for tunnels, with a page size of 50 instead of 10; the id is used as the name too.
    auto tunnels = [](const QList<QByteArray>& ids, int page, int pages) {
        QList<QByteArray> items;
        for (const QByteArray& id : ids)
            items << R"({"id":")" + id + R"(","name":")" + id + R"("})";
        return ok(list(items), R"({"page":)" + QByteArray::number(page) +
                                   R"(,"per_page":50,"total_pages":)" + QByteArray::number(pages) +
                                   "}");
    };
    const QString projectsPage = "GET /accounts/acc-1/pages/projects?page=%1&per_page=10";
    // The request itself asks the server to leave out deleted tunnels, so the store gets none to
    // filter.
    const QString tunnelsPage =
        "GET /accounts/acc-1/cfd_tunnel?is_deleted=false&page=%1&per_page=50";

    QTest::newRow("one page each")
        << QList<QByteArray>{projects({"p1", "p2"}, 1, 1)}
        << QList<QByteArray>{tunnels({"t1"}, 1, 1)} << QStringList{"p1", "p2"} << QStringList{"t1"}
        << QStringList{projectsPage.arg(1), tunnelsPage.arg(1)};
    // Without a paging block the first page is taken as the whole list, and no second request is
    // sent.
    QTest::newRow("no paging block")
        << QList<QByteArray>{ok(R"([{"name":"p1"}])")} << QList<QByteArray>{ok("[]")}
        << QStringList{"p1"} << QStringList{}
        << QStringList{projectsPage.arg(1), tunnelsPage.arg(1)};
    // The two lists end at different pages, so each must follow its own total: 3 + 2 make five
    // requests.
    QTest::newRow("projects in three pages, tunnels in two")
        << QList<QByteArray>{projects({"p1"}, 1, 3), projects({"p2"}, 2, 3), projects({"p3"}, 3, 3)}
        << QList<QByteArray>{tunnels({"t1"}, 1, 2), tunnels({"t2"}, 2, 2)}
        << QStringList{"p1", "p2", "p3"} << QStringList{"t1", "t2"}
        << QStringList{projectsPage.arg(1), projectsPage.arg(2), projectsPage.arg(3),
                       tunnelsPage.arg(1), tunnelsPage.arg(2)};
}

void TestWorkers::pagedLists() {
    QFETCH(QList<QByteArray>, projectPages);
    QFETCH(QList<QByteArray>, tunnelPages);
    QFETCH(QStringList, projects);
    QFETCH(QStringList, tunnels);
    QFETCH(QStringList, sent);

    auto replies = [](const QList<QByteArray>& bodies) {
        QList<ScriptedReply> out;
        for (const QByteArray& body : bodies)
            out << ScriptedReply::json(200, body);
        return out;
    };
    f->onGet(base + "/workers/scripts", 200, scripts({}));
    // Takes a list of replies, one for each page, handed out in the order the requests arrive. The
    // path needs the api prefix here.
    f->server.script("GET", api + base + "/pages/projects", replies(projectPages));
    f->server.script("GET", api + base + "/cfd_tunnel", replies(tunnelPages));
    f->onGraphql(200, invocations({}));
    const WorkersData data = loaded();

    QStringList names;
    for (const PageRow& p : data.pages)
        names << p.name;
    // Compared without sorting, so the pages must be joined in their own order.
    QCOMPARE(names, projects);
    names.clear();
    for (const TunnelRow& t : data.tunnels)
        names << t.id;
    QCOMPARE(names, tunnels);
    // Drops the script list and the GraphQL request, which are not paged.
    QStringList lists = f->sent().filter(QRegularExpression("projects|cfd_tunnel"));
    // The order between project and tunnel requests is left open, so both sides are sorted. A page
    // asked for twice would still show as an extra entry.
    lists.sort();
    sent.sort();
    QCOMPARE(lists, sent);
}

void TestWorkers::requestsWithEncodedAccount() {
    // Replaces the fixture from init(), which is already signed in with the usual account.
    f = std::make_unique<Fixture>();
    QVERIFY(f->signIn({account("acc/1 x", "Odd")}));
    // The slash inside the id must be sent as %2F, or it would split the path into another
    // segment; the space becomes %20.
    const QByteArray odd = "/accounts/acc%2F1%20x";
    f->onGet(odd + "/workers/scripts", 200, scripts({"a"}));
    f->onGet(odd + "/pages/projects", 200, ok("[]"));
    f->onGet(odd + "/cfd_tunnel", 200, ok("[]"));
    f->onGraphql(200, invocations({}));
    QCOMPARE(rendered(loaded().workers), QStringList{"a 0/0 -"});

    // Compared as a whole, so a load costs exactly these four requests and one more would fail the
    // test.
    QStringList sent = f->sent();
    sent.sort();
    QCOMPARE(sent, (QStringList{"GET /accounts/acc%2F1%20x/cfd_tunnel?is_deleted=false&page=1&"
                                "per_page=50",
                                "GET /accounts/acc%2F1%20x/pages/projects?page=1&per_page=10",
                                "GET /accounts/acc%2F1%20x/workers/scripts", "POST /graphql"}));
    const QJsonObject body = QJsonDocument::fromJson(f->graphqlBody()).object();
    // Compared character by character, so a change to the store's query has to be made here as
    // well.
    QCOMPARE(body.value("query").toString(),
             QString("query($acct:String!,$since:Time!,$until:Time!){viewer{accounts(filter:{"
                     "accountTag:$acct}){workers:workersInvocationsAdaptive(limit:1000,filter:{"
                     "datetime_geq:$since,datetime_leq:$until}){sum{requests errors} "
                     "quantiles{cpuTimeP50} dimensions{scriptName}}}}}"));
    // In the JSON variables the account id goes unencoded, unlike in the paths. The window is the
    // 24 hours up to the fixture's fixed time.
    QCOMPARE(body.value("variables").toObject(), (QJsonObject{{"acct", "acc/1 x"},
                                                              {"since", "2024-05-16T10:20:30Z"},
                                                              {"until", "2024-05-17T10:20:30Z"}}));
}

void TestWorkers::unforcedKeepsAValueForcedReloads() {
    // These list replies serve both loads, while the two GraphQL answers below are used in turn: 1
    // request for the first load, 7 for the forced one.
    serveLists(scripts({"a"}));
    f->onGraphql(200, invocations({invocation("a", 1, 0)}));
    f->onGraphql(held(200, invocations({invocation("a", 7, 0)})));
    QCOMPARE(rendered(loaded().workers), QStringList{"a 1/0 -"});
    // Forgets the first load's requests, so that the count below is the unforced call's alone.
    f->server.clearRequests();

    await(f->store->loadWorkers(false));
    QCOMPARE(f->server.requests().size(), 0);

    QCoro::Task<> load = f->store->loadWorkers(true);
    // Waits until the server has the GraphQL request and holds its answer, which is when the load
    // is surely under way.
    QVERIFY(holding(f->server));
    QVERIFY(f->store->workers().loading);
    // While a reload runs, the old value stays visible beside the loading flag.
    QCOMPARE(rendered(f->store->workers().value->workers), QStringList{"a 1/0 -"});
    f->server.release();
    await(std::move(load));
    QVERIFY(!f->store->workers().loading);
    QCOMPARE(rendered(f->store->workers().value->workers), QStringList{"a 7/0 -"});
}

// A token change while the analytics are on their way: the late answer writes nothing, not even
// the capability row or `loading`. Signing out leaves the reset state; with another token for
// the same account, the refresh it starts has the last word.
void TestWorkers::tokenSwitchWhileLoading_data() {
    QTest::addColumn<bool>("anotherToken");
    QTest::newRow("signing out") << false;
    QTest::newRow("another token, same account") << true;
}

void TestWorkers::tokenSwitchWhileLoading() {
    QFETCH(bool, anotherToken);

    const QString second = anotherToken ? f->addSecondToken() : QString();
    // Without this check a failed addSecondToken would leave an empty string, and the row would
    // test signing out instead.
    QVERIFY(!anotherToken || !second.isEmpty());
    serveLists(scripts({"a"}));
    // The held answer goes to the load started below and the next one to the refresh after the
    // switch, so 1 or 2 requests in the result tell which of them was written.
    f->onGraphql(held(200, invocations({invocation("a", 1, 0)})));
    f->onGraphql(200, invocations({invocation("a", 2, 0)}));
    QCoro::Task<> load = f->store->loadWorkers(true);
    QVERIFY(holding(f->server));
    QVERIFY(f->switchToken(second));
    f->server.release();
    await(std::move(load));
    // Lets the remaining events run, so that a late write would happen before the checks and not
    // after them.
    QVERIFY(drain());

    const Loadable<WorkersData>& w = f->store->workers();
    QVERIFY(!w.loading && !w.error);
    if (anotherToken) {
        QCOMPARE(rendered(w.value->workers), QStringList{"a 2/0 -"});
        return;
    }
    QVERIFY(!w.value);
    // The late answer would have set the products row to read; all rows must still be as after the
    // reset.
    QCOMPARE(f->store->caps(), AppStore::defaultCaps());
}

// Switching to another account while the first account's load runs: the refresh that follows
// loads the new account, and the first account's late answer never lands.
void TestWorkers::accountSwitchWhileLoading() {
    // The script names tell the accounts apart, because the analytics are empty for both.
    serveLists(scripts({"first-account"}));
    f->onGet("/accounts/acc-2/workers/scripts", 200, scripts({"second-account"}));
    f->onGet("/accounts/acc-2/pages/projects", 200, ok("[]"));
    f->onGet("/accounts/acc-2/cfd_tunnel", 200, ok("[]"));
    // Held for the first account's load; the answer after it is for the refresh that the switch
    // starts.
    f->onGraphql(held(200, invocations({})));
    f->onGraphql(200, invocations({}));
    QCoro::Task<> load = f->store->loadWorkers(true);
    QVERIFY(holding(f->server));

    f->store->selectAccount(Account{"acc-2", "Other"});
    // Checked before any event runs, so selectAccount itself has to clear the old value and the
    // flag.
    QVERIFY(!f->store->workers().value && !f->store->workers().loading);
    AppStore& s = *f->store;
    // The second account must be loaded completely while the first answer is still held. Only then
    // does the release make that answer the last to arrive, when it could overwrite the new value.
    QVERIFY(QTest::qWaitFor([&s] { return s.workers().value && !s.loading(); }, 20000));
    f->server.release();
    await(std::move(load));
    QVERIFY(drain());

    QCOMPARE(rendered(f->store->workers().value->workers), QStringList{"second-account 0/0 -"});
}

// The account the store works with changes without a reset (the account list arrived after
// the zones): the load's late answer is dropped, and the flag it set ends with it.
void TestWorkers::droppedLoadEndsItsFlag() {
    serveLists(scripts({"first-account"}));
    f->onGraphql(held(200, invocations({})));
    QCoro::Task<> load = f->store->loadWorkers(true);
    QVERIFY(holding(f->server));
    // The new list no longer has the account the load was started for, so the store works with
    // acc-2 from here on, without the clearing that selectAccount does.
    f->store->setAccounts({Account{"acc-2", "Other"}});
    f->server.release();
    await(std::move(load));

    // No other load runs here that could end the flag, so the dropped one has to do it itself, or
    // the overview would stay loading.
    QVERIFY(!f->store->workers().loading);
    QVERIFY(!f->store->workers().value);
    // Being dropped is not a failure, so no error is shown either.
    QCOMPARE(f->store->workers().error, std::nullopt);
}

QTEST_GUILESS_MAIN(TestWorkers)
#include "tst_workers.moc"
