#pragma once

// What the DNS list's tests share: the sample account showing zone 1's list, records made for
// them, and whether a widget shows.

#include "ScreenHarness.h"

#include "kit/Menus.h"
#include "kit/PaintedList.h"
#include "screens/zone/DNSView.h"

#include <QMenu>
#include <QtTest>

namespace dnstest {

using screentest::Harness;
using screentest::loadedDns;
using screentest::sampleRecord;

inline const QString kZone = QStringLiteral("1"); // acmestudio.dev in the sample account

// The sample account showing zone 1's DNS list with these records (none: the sample's three).
struct ListHarness {
    explicit ListHarness(std::optional<std::vector<DNSRecord>> records = std::nullopt,
                         qint64 total = -1) {
        h.sampleAccount();
        if (records)
            h.store().setDns({{kZone, loadedDns(std::move(*records), total)}});
        h.store().setRoute(route::DNS{kZone});
        h.show();
    }
    DNSView* view() const { return h.screen<DNSView>(); }
    Kit::PaintedList* list() const { return view()->list(); }
    QStringList titles() const {
        QStringList out;
        for (int i = 0; i < list()->rowCount(); ++i)
            out.append(list()->row(i).title);
        return out;
    }
    // Chooses an entry of the type menu as the user does; returns the entries it offered.
    QStringList chooseType(const QString& entry) {
        QMenu* menu = view()->typeMenu()->open();
        QStringList offered;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            offered.append(action->text());
            if (action->text() == entry)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        menu->close();
        h.settle();
        return offered;
    }

    Harness h;
};

inline std::vector<DNSRecord> manyRecords(int n) {
    std::vector<DNSRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back(sampleRecord(QString::number(i), QStringLiteral("A"),
                                       QStringLiteral("h%1.acmestudio.dev").arg(i),
                                       QStringLiteral("192.0.2.%1").arg(i % 250), i % 2 == 0));
    return records;
}

inline DNSRecord srv() {
    return sampleRecord(QStringLiteral("9"), QStringLiteral("SRV"),
                        QStringLiteral("_sip._tcp.acmestudio.dev"),
                        QStringLiteral("10 5060 sip.acmestudio.dev"), std::nullopt, 3600);
}

inline bool visible(QWidget* w) {
    return w && !w->isHidden();
}

} // namespace dnstest
