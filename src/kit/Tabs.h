#pragma once

// The two tab strips under the header bars, and the rule that turns a zone's state into its
// status colour and word.

#include "access/RestModels.h"
#include "access/Values.h"

#include <QColor>
#include <QWidget>

#include <optional>

class AppStore;
class Seg;

namespace ZoneStatus {

// Faint when paused; for "active", amber while its certificate is pending and emerald
// otherwise; amber for any other status.
QColor color(const Zone& zone, const std::optional<CertInfo>& cert);
// "Paused" when paused; otherwise the status with its first character in upper case.
QString word(const Zone& zone);

} // namespace ZoneStatus

// The store's certificate summary for a zone, if it has one.
std::optional<CertInfo> certOf(const AppStore& store, const QString& zoneID);

// "Domains", "R2", "Workers": switches between the account-level screens.
class AccountTabs : public QWidget {
    Q_OBJECT
public:
    AccountTabs(AppStore* store, int current, QWidget* parent = nullptr);

    static Route route(int index);
    Seg* seg() const { return m_seg; }

private:
    Seg* m_seg;
};

// "Overview", "DNS", "Traffic": switches between the tabbed screens of one zone.
class DomainTabs : public QWidget {
    Q_OBJECT
public:
    DomainTabs(AppStore* store, Zone zone, int current, QWidget* parent = nullptr);

    static Route route(const QString& zoneID, int index);
    void setZone(Zone zone) { m_zone = std::move(zone); }
    Seg* seg() const { return m_seg; }

private:
    Zone m_zone;
    Seg* m_seg;
};
