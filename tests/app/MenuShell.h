#pragma once

// The shell for the tray's tests: a store that saves nothing and reaches no server, an update
// front end that is off, and the delegate around them.

#include "app/AppDelegate.h"
#include "app/updates/UpdateChecker.h"
#include "core/AppStore.h"

#include "RecordingPresenter.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

struct MenuShell {
    MenuShell() {
        StoreEnvironment env;
        env.prefsPath = dir.filePath(QStringLiteral("prefs.conf"));
        env.restBase = QStringLiteral("http://127.0.0.1:9/client/v4"); // never reached here
        store = std::make_unique<AppStore>(false, env);
        UpdateChecker::Environment off;
        off.presenter = presenter;
        updates = std::make_unique<UpdateChecker>(off);
        delegate = std::make_unique<AppDelegate>(*store, *updates);
    }
    void setProfiles(std::vector<TokenProfile> profiles, std::optional<QString> active) {
        store->updatePrefs([&](Prefs& prefs) {
            prefs.profiles = std::move(profiles);
            prefs.activeProfileID = std::move(active);
        });
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::unique_ptr<AppStore> store;
    std::unique_ptr<UpdateChecker> updates;
    std::unique_ptr<AppDelegate> delegate;
};
