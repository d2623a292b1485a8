#pragma once

// Looks written out field by field, so that a failed comparison of two looks says which field
// differs. A test declares, next to the type and in its namespace (the global one for a screen's
// nested `Look`), a `toString` that QCOMPARE finds:
//
//     char* toString(const OverviewView::Look& look) {
//         return looktext::Fields().add("tags", look.tags).add("error", look.error).release();
//     }
//
// The comparison itself is the look's `operator==`; the text only describes the two sides.

#include "kit/PaintedList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace looktext {

inline QString text(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}
inline QString text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString text(int value) {
    return QString::number(value);
}
inline QString text(qint64 value) {
    return QString::number(value);
}
inline QString text(double value) {
    return QString::number(value, 'g', 17);
}
inline QString text(const QStringList& values) {
    QStringList parts;
    for (const QString& value : values)
        parts.append(text(value));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
// A row's texts; its data by type (and as texts where it holds a list of them).
inline QString text(const Kit::ListRow& row) {
    QString data = QString::fromLatin1(row.data.typeName());
    if (row.data.typeId() == QMetaType::QStringList)
        data = text(row.data.toStringList());
    return QStringLiteral("{%1 %2 %3 %4 %5%6}")
        .arg(text(row.id), text(row.title),
             row.subtitle ? text(*row.subtitle) : QStringLiteral("none"), text(row.tooltip), data,
             row.inert ? QStringLiteral(" inert") : QString());
}
template <class T> QString text(const std::optional<T>& value) {
    return value ? text(*value) : QStringLiteral("none");
}
template <class T> QString text(const std::vector<T>& values) {
    QStringList parts;
    for (const T& value : values)
        parts.append(text(value));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

class Fields {
public:
    template <class T> Fields& add(const char* name, const T& value) {
        m_parts.append(QString::fromLatin1(name) + QLatin1Char('=') + text(value));
        return *this;
    }
    // A nested value already written out.
    Fields& addText(const char* name, const QString& written) {
        m_parts.append(QString::fromLatin1(name) + QLatin1Char('=') + written);
        return *this;
    }
    QString joined() const {
        return QLatin1Char('{') + m_parts.join(QStringLiteral("; ")) + QLatin1Char('}');
    }
    // For QCOMPARE, which frees it.
    char* release() const { return qstrdup(joined().toUtf8().constData()); }

private:
    QStringList m_parts;
};

} // namespace looktext
