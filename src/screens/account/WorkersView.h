#pragma once

// The account's compute services in three painted sections: Workers with their requests,
// median CPU time and error rate over 24 hours, Pages projects with their latest deployment,
// and tunnels with their health, connectors and version. Loaded (unforced) each time the screen
// is shown; nothing here changes anything on Cloudflare.

#include "access/Values.h"
#include "kit/PaintedList.h"
#include "screens/ScreenView.h"
#include "screens/account/Parts.h"

#include <QDateTime>

#include <array>
#include <optional>
#include <vector>

class DashboardLink;
class ErrorNote;

class WorkersView : public ScreenView {
    Q_OBJECT
public:
    explicit WorkersView(ScreenContext context, QWidget* parent = nullptr);

    // One section as drawn: its count, and its rows or "None".
    struct Rows {
        QString count;
        std::vector<Kit::ListRow> rows;

        bool operator==(const Rows&) const = default;
    };
    // What the screen shows for a state of the store's Workers data.
    struct Look {
        std::optional<QString> error;
        std::optional<QString> analyticsError;       // the whole note's text
        std::optional<std::array<Rows, 3>> sections; // Workers, Pages, Tunnels
        std::optional<QString> bodyText;             // while nothing is held
        QString dashboardPath;                       // the account's id and "/workers-and-pages"

        bool operator==(const Look&) const = default;
    };
    // `account`: the store's account; without one nothing is ever loaded.
    static Look look(const Loadable<WorkersData>& workers, const std::optional<Account>& account,
                     const QDateTime& now);

    static Kit::ListRow workerRow(const WorkerRow& worker);
    static Kit::ListRow pageRow(const PageRow& page, const QDateTime& now);
    static Kit::ListRow tunnelRow(const TunnelRow& tunnel);
    // The error rate in per cent (0 without requests) and its text ("0.01%", "2.1%").
    static double errorRate(const WorkerRow& worker);
    static QString rateText(double rate);

    // ---- For tests ----
    ErrorNote* errorNote() const { return m_error; }
    ErrorNote* analyticsNote() const { return m_analytics; }
    SectionLabel* sectionLabel(int i) const;
    Kit::PaintedList* sectionList(int i) const;
    AccountParts::BodyText* noneText(int i) const;
    AccountParts::BodyText* bodyText() const { return m_bodyText; }
    DashboardLink* dashboardLink() const { return m_link; }

protected:
    void sync() override;
    void appeared() override;

private:
    static QCoro::Task<> load(TaskGuard<WorkersView> self);
    void apply(const Look& look);

    ErrorNote* m_error;
    ErrorNote* m_analytics;
    std::array<AccountParts::Section, 3> m_parts;
    AccountParts::BodyText* m_bodyText;
    DashboardLink* m_link;
};
