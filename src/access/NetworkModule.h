#pragma once

// The network module: the part of the access layer that speaks HTTP through Qt's network library
// (access/network), built as a module of its own and loaded on the first request. Qt's network
// library and the ten it brings with it (Kerberos, the proxy library, the resolver, QCoro's
// network support) took about a tenth of the program's start to load and link; the first window
// needs none of them.
//
// The module hands over a table of its functions. Both sides are built from the same sources in
// one build, and the table carries a version all the same, so that a module left over from
// another build is refused rather than called.

#include "access/Http.h"

#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace http {

struct ModuleFunctions {
    int version = 0;
    QCoro::Task<Reply> (*fetch)(Request request) = nullptr;
    QNetworkAccessManager* (*manager)() = nullptr;
    void (*resetConnections)() = nullptr;
    bool (*abortRunning)() = nullptr;
};

// Changes whenever the table above or the types it passes change.
inline constexpr int kModuleVersion = 1;

// The file name of the module, and the symbol of the function that hands over its table.
inline constexpr char kModuleFile[] = "orvex-network.so";
inline constexpr char kModuleEntry[] = "orvex_network_functions";
using ModuleEntry = const ModuleFunctions* (*)();

struct LoadedModule {
    const ModuleFunctions* functions = nullptr; // null when it could not be loaded
    QString error;                              // why not, for the user
};

// Loads the module from the first of `paths` that exists, and checks its table.
LoadedModule loadModule(const QStringList& paths);

// Where the module of the program in `programDir` is looked for, in order: beside the program
// (the build tree), in `moduleDir`, the folder the build installs it in (relative to the
// program's folder, or absolute), and, for a program inside the build tree (the tests), at the
// top of that tree.
QStringList modulePaths(const QString& programDir, const QString& moduleDir);

// The same with the folder this build installs the module in.
QStringList modulePaths(const QString& programDir);

// The process's module, loaded on the first call; throws TransportError with the reason when it
// cannot be loaded (the next call tries again).
const ModuleFunctions& module();

// The module's table when it has been loaded, else null; loads nothing.
const ModuleFunctions* loadedModule();

} // namespace http
