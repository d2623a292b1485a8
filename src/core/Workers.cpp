// The account's compute overview: Worker scripts with their last 24 hours of invocations, Pages
// projects with their latest deployment, and tunnels with their connectors.

#include "core/AppStore.h"

#include "access/GqlModels.h"
#include "core/AccountLoads.h"
#include "core/Describe.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace account_loads;

namespace {

const QString workersQuery = QStringLiteral(
    "query($acct:String!,$since:Time!,$until:Time!){viewer{accounts(filter:{accountTag:$acct}){"
    "workers:workersInvocationsAdaptive(limit:1000,filter:{datetime_geq:$since,"
    "datetime_leq:$until}){sum{requests errors} quantiles{cpuTimeP50} dimensions{scriptName}}}}}");

const QString productsRow = QStringLiteral("R2, Workers, Pages, Tunnels");

// Both lists come in pages. The Pages projects list hands out 10 at a time; the tunnels are
// asked for 50 at a time. An account's lists end long before the page limits.
constexpr qint64 projectsPerPage = 10;
constexpr qint64 projectPages = 100;
constexpr qint64 tunnelsPerPage = 50;
constexpr qint64 tunnelPages = 20;

// Script rows by name, in the order the names were first seen.
class ScriptRows {
public:
    // The row of that name, made with zeros when there is none yet.
    WorkerRow& row(const QString& name) {
        const auto it = m_index.constFind(name);
        if (it != m_index.constEnd())
            return m_rows[*it];
        m_index.insert(name, m_rows.size());
        m_rows.push_back(WorkerRow{name, 0, 0, std::nullopt});
        return m_rows.back();
    }

    // Largest request count first; rows with equal counts keep their order.
    std::vector<WorkerRow> sorted() && {
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const WorkerRow& a, const WorkerRow& b) {
            return a.requests > b.requests;
        });
        return std::move(m_rows);
    }

private:
    std::vector<WorkerRow> m_rows;
    QHash<QString, size_t> m_index;
};

void mergeAnalytics(ScriptRows& rows, const GQLWorkers& reply) {
    if (reply.viewer.accounts.empty() || !reply.viewer.accounts.front().workers)
        return;
    for (const GQLWorkers::W& w : *reply.viewer.accounts.front().workers) {
        if (!w.dimensions || !w.dimensions->scriptName)
            continue;
        WorkerRow& row = rows.row(*w.dimensions->scriptName);
        if (w.sum) {
            row.requests += w.sum->requests.value_or(0);
            row.errors += w.sum->errors.value_or(0);
        }
        if (w.quantiles && w.quantiles->cpuTimeP50)
            row.p50ms = *w.quantiles->cpuTimeP50 / 1000; // microseconds to milliseconds
    }
}

PageRow pageRow(const PagesProject& project) {
    PageRow row;
    row.name = project.name;
    const std::optional<PagesProject::Dep>& dep = project.latest_deployment;
    std::optional<QString> branch;
    QString stage;
    if (dep) {
        if (dep->deployment_trigger && dep->deployment_trigger->metadata)
            branch = dep->deployment_trigger->metadata->branch;
        row.production = dep->environment == QLatin1String("production");
        if (dep->latest_stage && dep->latest_stage->status)
            stage = *dep->latest_stage->status;
        row.deployed = AppStore::parse(dep->created_on);
    }
    row.branch = branch.value_or(project.production_branch.value_or(QStringLiteral("main")));
    row.building = stage == QLatin1String("active") || stage == QLatin1String("idle");
    row.failed = stage == QLatin1String("failure");
    return row;
}

TunnelRow tunnelRow(const Tunnel& tunnel) {
    TunnelRow row;
    row.id = tunnel.id;
    row.name = tunnel.name;
    row.status = tunnel.status.value_or(QStringLiteral("inactive"));
    if (tunnel.connections && !tunnel.connections->empty()) {
        const std::vector<Tunnel::Conn>& conns = *tunnel.connections;
        QSet<QString> clients;
        for (const Tunnel::Conn& c : conns)
            if (c.client_id)
                clients.insert(*c.client_id);
        row.connectors = clients.isEmpty() ? static_cast<qint64>(conns.size()) : clients.size();
        row.version = conns.front().client_version;
    }
    return row;
}

} // namespace

QCoro::Task<> AppStore::loadWorkers(bool force) {
    const std::optional<LoadScope> scope = loadScope(*this);
    if (!scope || (!force && m_workers.value))
        co_return;
    QPointer<AppStore> self(this);
    const CFClient client = scope->client;
    const QString base = scope->base;
    setWorkers(started(m_workers));
    const QString entry = QStringLiteral("workers");
    const quint64 claim = claimLoad(entry);

    // The three lists and the analytics, all in flight together.
    QCoro::Task<std::optional<std::vector<WorkerScript>>> scriptsTask =
        attempt<std::vector<WorkerScript>>(client, base + QStringLiteral("/workers/scripts"));
    QCoro::Task<std::optional<std::vector<PagesProject>>> projectsTask = attemptAll<PagesProject>(
        client, base + QStringLiteral("/pages/projects"), {}, projectsPerPage, projectPages);
    QCoro::Task<std::optional<std::vector<Tunnel>>> tunnelsTask =
        attemptAll<Tunnel>(client, base + QStringLiteral("/cfd_tunnel"),
                           CFClient::Query{{QStringLiteral("is_deleted"), QStringLiteral("false")}},
                           tunnelsPerPage, tunnelPages);

    const QDateTime until = now();
    const QJsonObject variables{{QStringLiteral("acct"), scope->accountID},
                                {QStringLiteral("since"), isoFmt(until.addSecs(-86400))},
                                {QStringLiteral("until"), isoFmt(until)}};
    std::optional<GQLWorkers> analytics;
    std::optional<QString> analyticsError;
    try {
        analytics = co_await client.graphql<GQLWorkers>(workersQuery, variables);
    } catch (...) {
        analyticsError = describe(std::current_exception());
    }
    const std::optional<std::vector<WorkerScript>> scripts = co_await std::move(scriptsTask);
    const std::optional<std::vector<PagesProject>> projects = co_await std::move(projectsTask);
    const std::optional<std::vector<Tunnel>> tunnels = co_await std::move(tunnelsTask);
    if (!self)
        co_return;
    const bool latest = releaseLoad(entry, claim);
    // Another token or account meanwhile: the lists are dropped. The flag this load set ends
    // with it, unless a later load has set it since.
    if (!stillCurrent(self, *scope)) {
        if (latest)
            setWorkers(ended(m_workers));
        co_return;
    }

    if (!scripts && !projects && !tunnels) {
        setWorkers(
            failed(m_workers, QStringLiteral("This token can't read Workers, Pages or Tunnels.")));
        setCap(productsRow, CapState::none);
        co_return;
    }
    setCap(productsRow, CapState::read);

    ScriptRows rows;
    if (analytics)
        mergeAnalytics(rows, *analytics);
    if (scripts)
        for (const WorkerScript& s : *scripts)
            rows.row(s.id); // a listed script without analytics gets a row of zeros

    WorkersData data;
    data.workers = std::move(rows).sorted();
    if (projects)
        std::transform(projects->cbegin(), projects->cend(), std::back_inserter(data.pages),
                       pageRow);
    if (tunnels)
        std::transform(tunnels->cbegin(), tunnels->cend(), std::back_inserter(data.tunnels),
                       tunnelRow);
    data.analyticsError = analyticsError;
    setWorkers(Loadable<WorkersData>{std::move(data), false, std::nullopt});
}
