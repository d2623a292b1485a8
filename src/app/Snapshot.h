#pragma once

#include <QString>

// The screenshot mode, started when the environment holds ORVEX_SNAPSHOT (any value, even empty;
// the value is the output folder). It runs instead of the program: before the store is made, the
// preferences read or the keyring touched. It returns the exit status.
//
// Until the screens exist there is nothing to render: it writes nothing and returns 0.
namespace Snapshot {

inline constexpr char variable[] = "ORVEX_SNAPSHOT";

int run(int& argc, char** argv, const QString& outputDir);

} // namespace Snapshot
