/*
 * Keeps preferences in an INI file through QSettings, telling absent keys and values of another
 * kind apart from stored bytes.
 */
#include "platform/Defaults.h"

#include <QSettings>
#include <QStandardPaths>

Defaults::Defaults()
    : Defaults(standardPath()) {}

Defaults::Defaults(const QString& path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

Defaults::~Defaults() = default;

QString Defaults::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvex/orvex.conf");
}

QString Defaults::path() const {
    return m_settings->fileName();
}

std::optional<QVariant> Defaults::value(const QString& key) const {
    // Tells an absent key from one stored with an empty value.
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    const std::optional<QVariant> stored = value(key);
    // toByteArray() would also convert text, so the type is checked first to keep a hand-edited
    // string from passing as data.
    if (!stored || stored->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored->toByteArray();
}

void Defaults::setData(const QString& key, const QByteArray& bytes) {
    m_settings->setValue(key, bytes);
}

void Defaults::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
}

bool Defaults::sync() {
    // Must come before the status check, which reports how this access went.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
