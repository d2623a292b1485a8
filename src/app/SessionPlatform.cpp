/*
 * Picks X over Wayland through an added platform argument when both are available and nothing else
 * has chosen.
 */
#include "app/SessionPlatform.h"

namespace SessionPlatform {

QStringList extraArguments(const QProcessEnvironment& environment, const QStringList& arguments) {
    const bool wayland =
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    // Without DISPLAY, forcing xcb would leave the program unable to start.
    if (!wayland || !x11 || !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    // Starts at 1 to skip the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("-platform") ||
            arguments.at(i) == QLatin1String("--platform"))
            return {};
    return {QStringLiteral("-platform"), QStringLiteral("xcb")};
}

} // namespace SessionPlatform
