#include "support/ZoneApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

constexpr int perPage = 50;

QByteArray envelope(const QJsonValue& result, const QJsonObject& info = {}) {
    QJsonObject o{{"success", true}, {"errors", QJsonArray{}}, {"result", result}};
    if (!info.isEmpty())
        o.insert("result_info", info);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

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

} // namespace

QByteArray ZoneApi::zoneID(int i) {
    return "zone-" + QByteArray::number(i);
}

void ZoneApi::install(FakeServer& server) const {
    server.setResponder([this](const RecordedRequest& request) { return answer(request); });
}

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
        reply = ScriptedReply::json(200, envelope(QJsonArray{}));
    } else if (what == "GET /zones") {
        const int page = QUrlQuery(QString::fromUtf8(request.query)).queryItemValue("page").toInt();
        const int pages = std::max(1, (m_zones + perPage - 1) / perPage);
        QJsonArray zones;
        for (int i = (page - 1) * perPage; i < std::min(m_zones, page * perPage); ++i)
            zones.append(QJsonObject{{"id", QString::fromUtf8(zoneID(i))},
                                     {"name", QStringLiteral("site%1.example").arg(i)},
                                     {"status", "active"},
                                     {"paused", false}});
        reply = ScriptedReply::json(200, envelope(zones, {{"page", page},
                                                          {"per_page", perPage},
                                                          {"total_pages", pages},
                                                          {"total_count", m_zones}}));
    } else if (what == "POST /graphql") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QJsonArray zones;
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
    } else if (what.startsWith("PATCH /zones/{id}/dns_records/")) {
        reply = ScriptedReply::json(
            404, R"({"success":false,"errors":[{"code":81044,"message":"Record not found"}]})");
    } else {
        return std::nullopt; // not part of the zone API
    }
    reply.delayMs = m_latencyMs;
    return reply;
}
