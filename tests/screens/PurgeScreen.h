#pragma once

// What the purge screen's tests share: the screen shown for a zone, the user's typing and mode
// choice, and numbered lines.

#include "ScreenHarness.h"

#include "kit/Inputs.h"
#include "screens/zone/LinesField.h"
#include "screens/zone/PurgeView.h"

#include <QPlainTextEdit>
#include <QtTest>

namespace purgetest {

inline QStringList numbered(const QString& pattern, int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(pattern.arg(i));
    return lines;
}

inline PurgeView* showPurge(screentest::Harness& h, const QString& zone = QStringLiteral("1")) {
    h.store().setRoute(route::Purge{zone});
    h.show();
    return h.screen<PurgeView>();
}

inline void type(PurgeView* view, const QString& text) {
    view->field()->editor()->setPlainText(text);
}

inline void choose(PurgeView* view, int mode) {
    QTest::mouseClick(view->modeSwitch()->segments()[mode], Qt::LeftButton);
}

} // namespace purgetest
