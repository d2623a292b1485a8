/*
 * Checks a request before handing it to the network module, and gives access to that module's
 * manager and connections. Sending and network() go through module(), while the two clean-up calls
 * use loadedModule() and do nothing when it returns null.
 */
#include "access/Http.h"

#include "access/Errors.h"
#include "access/NetworkModule.h"

namespace http {

bool hasControlCharacter(const QByteArray& value) {
    // The unsigned cast matters where char is signed: byte 0xC3 would otherwise be negative and
    // count as below 0x20.
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

// As a coroutine it delivers these exceptions when the task is awaited, not at the call.
QCoro::Task<Reply> fetch(Request request) {
    if (!request.url.isValid() || request.url.isRelative())
        throw RequestError(QStringLiteral("The request address is not valid."));
    for (const auto& [name, value] : request.headers) {
        if (hasControlCharacter(name) || hasControlCharacter(value))
            throw RequestError(QStringLiteral("The %1 header holds a control character, so the "
                                              "request was not sent.")
                                   .arg(QString::fromLatin1(name)));
    }
    co_return co_await module().fetch(std::move(request));
}

QNetworkAccessManager& network() {
    return *module().manager();
}

void resetConnections() {
    if (const ModuleFunctions* functions = loadedModule())
        functions->resetConnections();
}

bool abortRunning() {
    const ModuleFunctions* functions = loadedModule();
    return functions && functions->abortRunning();
}

} // namespace http
