#pragma once

// What the settings screen sees of the update front end: whether updates are on, whether a check
// can start, the automatic-check setting, a user-initiated check and the program's version. The
// program's update checker implements it; the screenshot mode passes `InertUpdater`.

#include <QObject>
#include <QString>

class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isEnabled() const = 0;
    // Whether a check can start now.
    virtual bool canCheck() const = 0;
    virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool on) = 0;
    // A check asked for by the user.
    virtual void checkForUpdates() = 0;
    // The program's version as shown to the user.
    virtual QString version() const = 0;

Q_SIGNALS:
    // canCheck or automaticallyChecks changed.
    void changed();
};

// Starts nothing and never changes: updates on or off as it is told, a check always possible and
// doing nothing, automatic checks off.
class InertUpdater : public Updater {
    Q_OBJECT
public:
    explicit InertUpdater(bool enabled = false, QString version = QStringLiteral("1.0"),
                          QObject* parent = nullptr)
        : Updater(parent)
        , m_enabled(enabled)
        , m_version(std::move(version)) {}

    bool isEnabled() const override { return m_enabled; }
    bool canCheck() const override { return true; }
    bool automaticallyChecks() const override { return false; }
    void setAutomaticallyChecks(bool) override {}
    void checkForUpdates() override {}
    QString version() const override { return m_version; }

private:
    bool m_enabled;
    QString m_version;
};
