// Alerts: a certificate close to expiry and a traffic spike, each posted at most once per zone,
// rule and UTC day. The days already alerted are kept in the preferences file under "alerted",
// beside (not inside) the preferences themselves.

#include "core/AppStore.h"

#include "platform/Defaults.h"
#include "platform/Notifier.h"

#include <QVariantMap>

#include <array>
#include <charconv>

namespace {

const QString alertedKey = QStringLiteral("alerted");
constexpr qint64 msPerDay = 86'400'000;
constexpr qint64 certWindowDays = 14;
constexpr std::size_t spikeMinValues = 6;
constexpr double spikeMinBaseline = 50;
constexpr double spikeFactor = 3;

// printf's "%.1f": "." in every locale and printf's rounding.
QString oneDecimal(double value) {
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, 1);
    return error == std::errc{} ? QString::fromLatin1(buffer.data(), end - buffer.data())
                                : QString();
}

// The recorded days by alert key; empty when the stored value is missing or is not a map of
// texts (it is replaced whole at the next alert).
QVariantMap alertedDays(Defaults& defaults) {
    const std::optional<QVariant> stored = defaults.value(alertedKey);
    if (!stored || stored->typeId() != QMetaType::QVariantMap)
        return {};
    QVariantMap map = stored->toMap();
    for (const QVariant& day : std::as_const(map))
        if (day.typeId() != QMetaType::QString)
            return {};
    return map;
}

} // namespace

Notifier& AppStore::notifier() {
    if (!m_env.notifier)
        m_env.notifier = std::make_shared<DBusNotifier>();
    return *m_env.notifier;
}

void AppStore::runAlerts() {
    const QDateTime at = now();
    if (m_prefs.sslAlerts) {
        for (const Zone& zone : m_zones) {
            const auto it = m_certs.constFind(zone.id);
            if (it == m_certs.cend() || !it->expires)
                continue;
            const qint64 days = at.msecsTo(*it->expires) / msPerDay; // toward zero
            if (days < 0 || days > certWindowDays)
                continue;
            alertOnce(QStringLiteral("ssl|") + zone.id, QStringLiteral("Certificate expiring"),
                      zone.name + QStringLiteral(" certificate expires in ") +
                          QString::number(days) + QStringLiteral(" day") +
                          (days == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.'));
        }
    }
    if (m_prefs.spikeAlerts) {
        for (const Zone& zone : m_zones) {
            const auto it = m_spark.constFind(zone.id);
            if (it == m_spark.cend() || it->size() < spikeMinValues)
                continue;
            const std::vector<double>& values = *it;
            const std::size_t n = values.size();
            // The last hour is still filling up: the one before it is compared with the rest.
            const double current = values[n - 2];
            double sum = 0;
            for (std::size_t i = 0; i < n - 2; ++i)
                sum += values[i];
            const double baseline = sum / static_cast<double>(n - 2);
            if (baseline < spikeMinBaseline || current < spikeFactor * baseline)
                continue;
            alertOnce(QStringLiteral("spike|") + zone.id, QStringLiteral("Traffic spike"),
                      zone.name + QStringLiteral(" is seeing ") + oneDecimal(current / baseline) +
                          QStringLiteral("x its usual hourly requests."));
        }
    }
}

void AppStore::alertOnce(const QString& key, const QString& title, const QString& body) {
    QVariantMap days = alertedDays(defaults());
    const QString today = dayFmt(now());
    if (days.value(key).toString() == today)
        return;
    // Without a notification service (or while the notifier has yet to hear whether there is
    // one) the day stays open, so the alert comes at a later refresh once one is there. The
    // question never waits on the bus.
    if (!notifier().available())
        return;
    days.insert(key, today);
    defaults().setValue(alertedKey, days);
    defaults().sync();
    notify(title, body);
}

void AppStore::notify(const QString& title, const QString& body) {
    notifier().post(title, body);
}
