#include "access/NetworkModule.h"

#include "access/Errors.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace http {

namespace {

// The code Qt's network layer gives a failure of its own kind (QNetworkReply::UnknownNetworkError).
constexpr int kUnknownNetworkError = 99;

std::mutex loading;
std::atomic<const ModuleFunctions*> loaded{nullptr};

QString reinstall(const QString& reason) {
    return QStringLiteral("Orvex's network module could not be loaded, so nothing can be sent: "
                          "%1 Reinstalling Orvex puts it back in place.")
        .arg(reason);
}

} // namespace

QStringList modulePaths(const QString& programDir, const QString& moduleDir) {
    QStringList paths;
    if (programDir.isEmpty())
        return paths;
    const QDir dir(programDir);
    paths << dir.filePath(QLatin1String(kModuleFile));
    paths << QDir::cleanPath(dir.filePath(moduleDir) + u'/' + QLatin1String(kModuleFile));
    // Only a program inside the build tree looks there: an installed one never loads code from
    // where it was built.
    const QString tree = QFileInfo(QStringLiteral(ORVEX_BUILD_TREE)).canonicalFilePath();
    const QString canonical = QFileInfo(programDir).canonicalFilePath();
    if (!tree.isEmpty() && (canonical == tree || canonical.startsWith(tree + QLatin1Char('/'))))
        paths << QDir(tree).filePath(QLatin1String(kModuleFile));
    return paths;
}

QStringList modulePaths(const QString& programDir) {
    return modulePaths(programDir, QStringLiteral(ORVEX_MODULE_DIR));
}

LoadedModule loadModule(const QStringList& paths) {
    const auto found = std::find_if(paths.begin(), paths.end(),
                                    [](const QString& path) { return QFileInfo::exists(path); });
    if (found == paths.end()) {
        const QString file = QLatin1String(kModuleFile);
        if (paths.isEmpty())
            return {nullptr, reinstall(QStringLiteral("%1 is missing.").arg(file))};
        // Every place, so that a module put elsewhere is seen to be in the wrong one.
        const QString places = paths.size() == 1 ? paths.front()
                                                 : paths.mid(0, paths.size() - 1).join(u", ") +
                                                       QStringLiteral(" and ") + paths.back();
        return {
            nullptr,
            reinstall(QStringLiteral("%1 is missing: it was looked for at %2.").arg(file, places))};
    }
    // Never unloaded: coroutines and objects of the module live until the program ends.
    void* handle = dlopen(QFile::encodeName(*found).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {
            nullptr,
            reinstall(QStringLiteral("%1 (%2).").arg(*found, QString::fromLocal8Bit(dlerror())))};
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntry));
    const ModuleFunctions* functions = entry ? entry() : nullptr;
    if (!functions || functions->version != kModuleVersion || !functions->fetch ||
        !functions->manager || !functions->resetConnections || !functions->abortRunning) {
        dlclose(handle);
        return {nullptr,
                reinstall(QStringLiteral("%1 is not the module of this version.").arg(*found))};
    }
    return {functions, {}};
}

const ModuleFunctions& module() {
    if (const ModuleFunctions* functions = loaded.load())
        return *functions;
    const std::lock_guard lock(loading);
    if (const ModuleFunctions* functions = loaded.load())
        return *functions;
    // The program's own folder, whatever the application object knows (there may be none).
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const LoadedModule module = loadModule(modulePaths(programDir));
    if (!module.functions)
        throw TransportError(kUnknownNetworkError, module.error);
    loaded.store(module.functions);
    return *module.functions;
}

const ModuleFunctions* loadedModule() {
    return loaded.load();
}

} // namespace http
