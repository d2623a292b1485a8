#include "app/Snapshot.h"

namespace Snapshot {

int run(int& argc, char** argv, const QString& outputDir) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(outputDir);
    return 0;
}

} // namespace Snapshot
