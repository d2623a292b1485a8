#include <QCoreApplication>
#include <QTextStream>

#include "app/UpdateConfiguration.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvex"));
    QCoreApplication::setApplicationVersion(UpdateConfiguration::version());
    QTextStream(stdout) << "Orvex " << QCoreApplication::applicationVersion() << '\n';
    return 0;
}
