#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

// The base of every error Orvex throws: it carries the readable text a screen shows.
class Failure : public std::exception {
public:
    explicit Failure(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
