/*
 * Supplies the untemplated helpers of the JSON kit: a parser that accepts only an object at the
 * root, and a recursive check for non-finite numbers.
 */
#include "access/Json.h"

#include <cmath>

namespace json {

std::optional<QJsonObject> parseObject(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // "[1]" parses without error but is no object, so both tests are needed; empty input already
    // fails as a parse error.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool allFinite(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& v : array)
            if (!allFinite(v))
                return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!allFinite(it.value()))
                return false;
        return true;
    }
    // Text, booleans, null and undefined hold no number.
    default:
        return true;
    }
}

} // namespace json
