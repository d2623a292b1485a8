#pragma once

// A small strict JSON decoding kit. Every API and preference type is decoded through it:
//  - a record type T provides `static T decode(const json::Object&)` and reads its members with
//    `req<F>(key)` (present, not null, of F's kind) or `opt<F>(key)` (missing or null: absent;
//    present with another kind: failure);
//  - text is a JSON string, bool a JSON true/false, qint64 a number with a whole value that fits
//    64 bits, double any number, std::vector<F> an array whose every element decodes;
//  - one failure anywhere fails the whole value (json::DecodeError); `decode<T>()` turns that
//    into an absent result.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <vector>

namespace json {

class Object;

// Thrown while decoding; `where` names the member that failed, for diagnostics only.
class DecodeError : public std::exception {
public:
    explicit DecodeError(QString where)
        : m_where(std::move(where))
        , m_utf8(m_where.toUtf8()) {}
    const QString& where() const { return m_where; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_where;
    QByteArray m_utf8;
};

template <class T>
concept Record = requires(const Object& o) {
    { T::decode(o) } -> std::same_as<T>;
};

// Decodes one present, non-null JSON value as T; throws DecodeError on a wrong kind.
template <class T> struct Decoder;

template <> struct Decoder<QString> {
    static QString decode(const QJsonValue& v) {
        if (!v.isString())
            throw DecodeError(QStringLiteral("expected text"));
        return v.toString();
    }
};

template <> struct Decoder<bool> {
    static bool decode(const QJsonValue& v) {
        if (!v.isBool())
            throw DecodeError(QStringLiteral("expected true or false"));
        return v.toBool();
    }
};

template <> struct Decoder<qint64> {
    static qint64 decode(const QJsonValue& v) {
        // toInteger() returns its default unless the number is a whole value that fits 64 bits;
        // two different defaults tell a real value from a refusal.
        if (!v.isDouble() || v.toInteger(0) != v.toInteger(1))
            throw DecodeError(QStringLiteral("expected a whole number"));
        return v.toInteger();
    }
};

template <> struct Decoder<double> {
    static double decode(const QJsonValue& v) {
        if (!v.isDouble())
            throw DecodeError(QStringLiteral("expected a number"));
        return v.toDouble();
    }
};

template <class T> struct Decoder<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue& v) {
        if (!v.isArray())
            throw DecodeError(QStringLiteral("expected a list"));
        const QJsonArray array = v.toArray();
        std::vector<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (element.isNull() || element.isUndefined())
                throw DecodeError(QStringLiteral("[%1]: null element").arg(i));
            try {
                out.push_back(Decoder<T>::decode(element));
            } catch (const DecodeError& e) {
                throw DecodeError(QStringLiteral("[%1]%2").arg(i).arg(e.where()));
            }
        }
        return out;
    }
};

// A JSON object being decoded into a record.
class Object {
public:
    explicit Object(QJsonObject object)
        : m_object(std::move(object)) {}

    const QJsonObject& raw() const { return m_object; }

    // True when the member is there and not null.
    bool has(const QString& key) const {
        const QJsonValue v = m_object.value(key);
        return !v.isUndefined() && !v.isNull();
    }

    template <class T> T req(const QString& key) const {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            throw DecodeError(QStringLiteral(".%1: missing").arg(key));
        return member<T>(key, v);
    }

    template <class T> std::optional<T> opt(const QString& key) const {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return member<T>(key, v);
    }

    // Any failure (missing, null, wrong kind) reads as absent.
    template <class T> std::optional<T> lenient(const QString& key) const {
        try {
            return opt<T>(key);
        } catch (const DecodeError&) {
            return std::nullopt;
        }
    }

private:
    template <class T> static T member(const QString& key, const QJsonValue& v) {
        try {
            return Decoder<T>::decode(v);
        } catch (const DecodeError& e) {
            throw DecodeError(QStringLiteral(".%1%2").arg(key, e.where()));
        }
    }

    QJsonObject m_object;
};

template <Record T> struct Decoder<T> {
    static T decode(const QJsonValue& v) {
        if (!v.isObject())
            throw DecodeError(QStringLiteral(": expected an object"));
        return T::decode(Object(v.toObject()));
    }
};

// Decodes a present, non-null value; absent on any failure.
template <class T> std::optional<T> decode(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    try {
        return Decoder<T>::decode(v);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// Parses bytes as a JSON document (an object or an array) and decodes it; absent when the bytes
// are not JSON or the value does not decode.
template <class T> std::optional<T> decodeBytes(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return std::nullopt;
    return decode<T>(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
}

// Parses bytes as a JSON object; absent when they are anything else.
std::optional<QJsonObject> parseObject(const QByteArray& bytes);

// True when every number in the value is finite (QJsonDocument would write NaN silently as null).
bool allFinite(const QJsonValue& value);

} // namespace json
