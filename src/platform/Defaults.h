#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// The user's preferences file: an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/orvex/orvex.conf), read and written through QSettings. Values written as
// bytes read back as bytes ("data values"); anything else in the file (a hand-edited text, a
// list) reads back as some other kind of value.
class Defaults {
public:
    // The user's own file.
    Defaults();
    // Another file, for tests.
    explicit Defaults(const QString& path);
    ~Defaults();

    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    static QString standardPath();
    QString path() const;

    // Whatever is stored under the key; nothing when the key is absent.
    std::optional<QVariant> value(const QString& key) const;
    // The bytes stored under the key when it holds a data value; nothing when the key is absent
    // or holds a value of another kind.
    std::optional<QByteArray> data(const QString& key) const;

    void setData(const QString& key, const QByteArray& bytes);
    // Stores a value of any kind as it is (used to keep a value that could not be read).
    void setValue(const QString& key, const QVariant& value);

    // Writes pending changes to the file and rereads it; false when the file could not be
    // written or read.
    bool sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
