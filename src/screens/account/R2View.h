#pragma once

// R2 storage: how much of the 10 GB free tier the account's buckets use, the month's estimated
// bill, the class A and class B operations against their free allowances, and the buckets (a
// painted list; a click opens the bucket browser). Everything comes from the store's R2 data,
// loaded (unforced) each time the screen is shown.

#include "access/Values.h"
#include "kit/PaintedList.h"
#include "screens/ScreenView.h"

#include <optional>
#include <vector>

class DashboardLink;
class ErrorNote;
class Meter;
class SectionLabel;
class Tile;
namespace Kit {
class TextLine;
}
namespace AccountParts {
class BodyText;
}

class R2View : public ScreenView {
    Q_OBJECT
public:
    explicit R2View(ScreenContext context, QWidget* parent = nullptr);

    // One operations tile as drawn: the count ("—" without one) and its meter's share.
    struct Ops {
        QString count;
        double share = 0;
        bool operator==(const Ops&) const = default;
    };

    // What the screen shows for a state of the store's R2 data.
    struct Look {
        std::optional<QString> error; // the note above the tiles
        QString amount;               // "2.90 GB", "999 MB" or "—"
        QString share;                // "29% of free tier" or "— of free tier"
        QString cost;                 // "Est. this month $0.00" or "Est. this month —"
        double storage = 0;           // the storage meter's share
        Ops classA;
        Ops classB;
        QString bucketCount;             // the section label's right text
        std::optional<QString> listText; // the text in place of the list
        std::vector<Kit::ListRow> rows;  // one per bucket, in the store's order
        QString dashboardPath;           // the account's id and "/r2/overview"

        bool operator==(const Look&) const = default;
    };
    // `account`: the store's account; without one nothing is ever loaded.
    static Look look(const Loadable<R2Data>& r2, const std::optional<Account>& account);

    // The whole per cent of the 10 GB free tier that `bytes` fill, at most 999.
    static int freeTierPercent(double bytes);

    // ---- For tests ----
    ErrorNote* errorNote() const { return m_error; }
    Kit::TextLine* amountLine() const { return m_amount; }
    Kit::TextLine* shareLine() const { return m_share; }
    Kit::TextLine* costLine() const { return m_cost; }
    Meter* storageMeter() const { return m_storage; }
    Kit::TextLine* opsCount(int i) const { return i == 0 ? m_countA : m_countB; }
    Meter* opsMeter(int i) const { return i == 0 ? m_meterA : m_meterB; }
    SectionLabel* bucketLabel() const { return m_label; }
    Kit::PaintedList* buckets() const { return m_buckets; }
    AccountParts::BodyText* listText() const { return m_listText; }
    DashboardLink* dashboardLink() const { return m_link; }

protected:
    void sync() override;
    void appeared() override;

private:
    static QCoro::Task<> load(TaskGuard<R2View> self);
    void apply(const Look& look);
    Tile* storageTile();
    // An operations tile: its title, count, meter and allowance ("of 1M").
    Tile* opsTile(const QString& title, const QString& allowance, Kit::TextLine*& count,
                  Meter*& meter);

    ErrorNote* m_error;
    Kit::TextLine* m_amount = nullptr;
    Kit::TextLine* m_share = nullptr;
    Kit::TextLine* m_cost = nullptr;
    Meter* m_storage = nullptr;
    Kit::TextLine* m_countA = nullptr;
    Kit::TextLine* m_countB = nullptr;
    Meter* m_meterA = nullptr;
    Meter* m_meterB = nullptr;
    SectionLabel* m_label;
    Kit::PaintedList* m_buckets;
    AccountParts::BodyText* m_listText;
    DashboardLink* m_link;
};
