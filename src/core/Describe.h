#pragma once

#include "platform/Failure.h"

#include <QString>

#include <exception>

// The readable text of an error: a Failure's message, else what the exception says.
inline QString describe(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e))
        return failure->message();
    return QString::fromUtf8(e.what());
}

// The readable text of a caught error of any kind.
inline QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}
