#pragma once

// One line that names everything a caller reads from a CFAPIError (status, code, message), so a
// test compares all three at once and a mismatch shows the whole error.

#include "access/Errors.h"

#include <QString>
#include <QVariant>

// `code` is an invalid QVariant when the error has no code.
inline QString describeError(int status, const QVariant& code, const QString& message) {
    const QString codeText =
        code.isValid() ? QString::number(code.toLongLong()) : QStringLiteral("none");
    return QStringLiteral("status %1, code %2, \"%3\"").arg(status).arg(codeText, message);
}

inline QString describeError(const CFAPIError& error) {
    return describeError(error.status(), error.code() ? QVariant(*error.code()) : QVariant(),
                         error.message());
}
