#pragma once

// The table of screens: for each kind of screen key, its name in messages and test names, how
// the root builds it, and the pictures the screenshot mode draws of it. Adding a screen means its
// route (access/Values.h), its case in `resolve()` and what a refresh reloads for it
// (core/Refresh.cpp; both fail to compile without one), a kind in `ScreenKind` and its row here
// (the table does not compile while a kind has no row).

#include "screens/Resolve.h"

#include <span>

class ScreenView;
struct ScreenContext;

// A picture of the screenshot mode: its file name (without ".png"), the route it shows in the
// sample account (screens/Sample.h) and what the token may do.
struct ScreenShot {
    enum class Token {
        editsDNS, // the token may edit DNS
        readsDNS, // the token may only read DNS
        none,     // no token: the onboarding screen, drawn after every other picture
    };

    const char* name;
    Route (*route)();
    Token token = Token::editsDNS;
};

struct ScreenRow {
    ScreenKind kind;
    const char* name;
    ScreenView* (*make)(const Resolution& resolution, const ScreenContext& context);
    std::span<const ScreenShot> shots;
};

// Every kind's row, in the order of `ScreenKind`.
std::span<const ScreenRow> screenTable();
const ScreenRow& screenRow(ScreenKind kind);
