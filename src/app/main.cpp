#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEX_VERSION));
    QTextStream(stdout) << "Orvex " << QCoreApplication::applicationVersion() << '\n';
    return 0;
}
