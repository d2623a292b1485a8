#pragma once

#include "access/Errors.h"

#include <exception>

// The one rule by which a failed call means the token lacks a right: an API failure with HTTP
// status 401 or 403, or with Cloudflare error code 10000 or 9109. Nothing else is.
inline bool lacksPermission(const CFAPIError& e) {
    return e.status() == 401 || e.status() == 403 || e.code() == 10000 || e.code() == 9109;
}

inline bool lacksPermission(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CFAPIError& e) {
        return lacksPermission(e);
    } catch (...) {
    }
    return false;
}
