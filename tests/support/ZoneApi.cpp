/*
 * Answers a FakeServer's requests as a small zone API whose data is computed from a number of
 * zones and accounts. Each request is first reduced to its method and a path with the zone's id
 * replaced, and that text selects the reply. Zones are numbered from 0, and their ids, names and
 * accounts all follow from that number, so repeated requests agree with each other. Requests that
 * match nothing are left to the server's scripted routes.
 */
#include "support/ZoneApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// The page size is fixed, whatever size the request asks for: 120 zones come as pages of 50, 50
// and 20.
constexpr int perPage = 50;

// The "result_info" member is left out when no paging details are given.
QByteArray envelope(const QJsonValue& result, const QJsonObject& info = {}) {
    QJsonObject o{{"success", true}, {"errors", QJsonArray{}}, {"result", result}};
    if (!info.isEmpty())
        o.insert("result_info", info);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One group for each hour of a fixed day, with 100 requests at 00:00 rising to 123 at 23:00, so
// the day's sum is 2676. The hour is padded to two digits, as in "T07:00:00Z".
QJsonArray hourly() {
    QJsonArray groups;
    for (int h = 0; h < 24; ++h)
        groups.append(QJsonObject{
            {"dimensions",
             QJsonObject{{"datetime",
                          QStringLiteral("2025-03-01T%1:00:00Z").arg(h, 2, 10, QLatin1Char('0'))}}},
            {"sum", QJsonObject{{"requests", 100 + h}}}});
    return groups;
}

QJsonObject account(int a) {
    return {{"id", QStringLiteral("account-%1").arg(a)},
            {"name", QStringLiteral("Account %1").arg(a)}};
}

} // namespace

QByteArray ZoneApi::zoneID(int i) {
    return "zone-" + QByteArray::number(i);
}

void ZoneApi::install(FakeServer& server) const {
    // The responder keeps a pointer to this object, which must therefore outlive the server's use
    // of it.
    server.setResponder([this](const RecordedRequest& request) { return answer(request); });
}

// "/zones/zone-3/purge_cache" sent by POST becomes "POST /zones/{id}/purge_cache". The base is cut
// off by its length and not compared. Only the zone's id is replaced, so a DNS record's id stays
// in the text.
QByteArray ZoneApi::endpoint(const RecordedRequest& request) const {
    static const QRegularExpression id(QStringLiteral("^/zones/[^/]+"));
    QString path = QString::fromUtf8(request.path.mid(m_base.size()));
    path.replace(id, QStringLiteral("/zones/{id}"));
    return request.method + ' ' + path.toUtf8();
}

QMap<QByteArray, int> ZoneApi::countByEndpoint(const QList<RecordedRequest>& requests) const {
    QMap<QByteArray, int> counts;
    for (const RecordedRequest& r : requests)
        ++counts[endpoint(r)];
    return counts;
}

std::optional<ScriptedReply> ZoneApi::answer(const RecordedRequest& request) const {
    const QByteArray what = endpoint(request);
    ScriptedReply reply;
    if (what == "GET /accounts") {
        QJsonArray accounts;
        for (int a = 0; a < m_accounts; ++a)
            accounts.append(account(a));
        reply = ScriptedReply::json(200, envelope(accounts));
    } else if (what == "GET /zones") {
        const QUrlQuery query(QString::fromUtf8(request.query));
        // A missing or unreadable page number converts to 0 and is raised to page 1.
        const int page = std::max(1, query.queryItemValue("page").toInt());
        const QString asked = query.queryItemValue("account.id");
        std::vector<int> listed;
        for (int i = 0; i < m_zones; ++i) {
            // Zones are dealt to the accounts in turn: with 2 accounts, zones 0, 2 and 4 belong to
            // account-0. The test of m_accounts comes first because the remainder by 0 is
            // undefined.
            const bool ofAccount =
                m_accounts && account(i % m_accounts).value("id").toString() == asked;
            if (asked.isEmpty() || ofAccount)
                listed.push_back(i);
        }
        const int count = int(listed.size());
        // Rounds up, so 51 zones make 2 pages; an empty list still counts as one page.
        const int pages = std::max(1, (count + perPage - 1) / perPage);
        QJsonArray zones;
        // Page 3 of 120 zones covers places 100 to 119. A page past the end starts beyond the
        // count and comes out empty.
        for (int k = (page - 1) * perPage; k < std::min(count, page * perPage); ++k) {
            const int i = listed[size_t(k)];
            QJsonObject zone{{"id", QString::fromUtf8(zoneID(i))},
                             {"name", QStringLiteral("site%1.example").arg(i)},
                             {"status", "active"},
                             {"paused", false}};
            if (m_accounts)
                zone.insert("account", account(i % m_accounts));
            zones.append(zone);
        }
        reply = ScriptedReply::json(200, envelope(zones, {{"page", page},
                                                          {"per_page", perPage},
                                                          {"total_pages", pages},
                                                          {"total_count", count}}));
    } else if (what == "POST /graphql") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QJsonArray zones;
        // Each tag asked for gets an entry, known zone or not, all with the same hourly numbers. A
        // body that is not JSON has no tags and gives an empty list.
        for (const QJsonValue& tag : body.value("variables").toObject().value("tags").toArray())
            zones.append(QJsonObject{{"zoneTag", tag}, {"hourly", hourly()}});
        reply = ScriptedReply::json(
            200, QJsonDocument(
                     QJsonObject{{"data", QJsonObject{{"viewer", QJsonObject{{"zones", zones}}}}}})
                     .toJson(QJsonDocument::Compact));
    } else if (what == "GET /zones/{id}/ssl/certificate_packs") {
        const QJsonObject pack{
            {"status", "active"},
            {"certificates", QJsonArray{QJsonObject{{"expires_on", "2025-09-01T00:00:00Z"}}}}};
        reply = ScriptedReply::json(200, envelope(QJsonArray{pack}));
    } else if (what == "POST /zones/{id}/purge_cache") {
        // The path splits into "", "zones", the id and "purge_cache", so the id is at index 2.
        const QByteArray id = request.path.mid(m_base.size()).split('/').value(2);
        reply = ScriptedReply::json(200, envelope(QJsonObject{{"id", QString::fromUtf8(id)}}));
    } else if (what.startsWith("PATCH /zones/{id}/dns_records/")) {
        // Changing a DNS record fails for every record id, which gives tests an API error to
        // handle.
        reply = ScriptedReply::json(
            404, R"({"success":false,"errors":[{"code":81044,"message":"Record not found"}]})");
    } else {
        return std::nullopt; // not part of the zone API
    }
    // The delay applies to every reply made above, the 404 included, but not to requests passed on
    // to the scripted routes.
    reply.delayMs = m_latencyMs;
    return reply;
}
