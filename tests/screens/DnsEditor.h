#pragma once

// What the record editor's tests share: the sample account showing the editor of a record of
// zone 1 (or a new one), typing as the user does, and what a field's hint shows.

#include "ScreenHarness.h"

#include "kit/Buttons.h"
#include "kit/Screen.h"
#include "kit/Text.h"
#include "screens/zone/DNSRecordView.h"
#include "screens/zone/RecordField.h"

#include <QLayout>
#include <QtTest>

namespace editortest {

using screentest::Harness;
using screentest::loadedDns;
using screentest::sampleRecord;

inline const QString kZone = QStringLiteral("1"); // acmestudio.dev

// The sample account with these records in zone 1, showing the editor of `record` (none: new).
struct EditorHarness {
    explicit EditorHarness(std::optional<QString> record = std::nullopt,
                           std::vector<DNSRecord> extra = {}) {
        h.sampleAccount();
        std::vector<DNSRecord> records = h.store().dns().value(kZone).value->records;
        records.insert(records.end(), extra.begin(), extra.end());
        h.store().setDns({{kZone, loadedDns(records, 28)}});
        h.store().setRoute(route::DNSRecord{kZone, record});
        h.show();
    }
    DNSRecordView* view() const { return h.screen<DNSRecordView>(); }
    // Types into a field as the user does.
    void type(RecordField* field, const QString& text) {
        field->edit()->setFocus();
        QTest::keyClicks(field->edit(), text);
        h.settle();
    }
    void clear(RecordField* field) {
        field->edit()->selectAll();
        QTest::keyClick(field->edit(), Qt::Key_Delete);
        h.settle();
    }
    QStringList footer() const {
        QStringList titles;
        const QLayout* row = view()->scaffold()->footer()->layout();
        for (int i = 0; i < row->count(); ++i)
            if (auto* button = qobject_cast<Kit::TitledButton*>(row->itemAt(i)->widget()))
                titles.append(button->title() +
                              (button->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
        return titles;
    }

    Harness h;
};

inline bool visible(QWidget* w) {
    return w && !w->isHidden();
}

inline std::optional<QString> hintOf(RecordField* field) {
    return visible(field->hint()->parentWidget()) ? std::optional<QString>(field->hint()->text())
                                                  : std::nullopt;
}

inline DNSRecord txt(const QString& id, qint64 ttl) {
    return sampleRecord(id, QStringLiteral("TXT"), QStringLiteral("acmestudio.dev"),
                        QStringLiteral("v=spf1 -all"), std::nullopt, ttl);
}

} // namespace editortest
