// A program that ends as Orvex's main() does while TLS connections are open: it fetches a page
// from an HTTPS server (the connection stays open, kept alive for the next request) and, in the
// "running" mode, leaves a second request waiting on the server. Once its standard input closes
// it ends: the work still under way is ended (finishPendingWork) and the application goes.
//
//     network_exit_program ORIGIN AUTHORITY_PEM_FILE idle|running
//
// It writes nothing when all goes well; what it has to say goes to standard error.

#include "app/Shutdown.h"

#include "access/Http.h"

#include "support/Await.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ORIGIN AUTHORITY_PEM_FILE idle|running\n", argv[0]);
        return 2;
    }
    std::optional<QCoro::Task<http::Reply>> running;
    int status = 0;
    {
        QApplication app(argc, argv);
        const QString origin = QString::fromLocal8Bit(argv[1]);
        QFile authority(QString::fromLocal8Bit(argv[2]));
        if (!authority.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 2;
        }
        const http::Authorities authorities{authority.readAll()};
        const auto request = [&](const char* path) {
            http::Request r;
            r.method = "GET";
            r.url = QUrl(origin + QLatin1String(path));
            r.caCertificates = authorities;
            return r;
        };
        try {
            const http::Reply reply = await(http::fetch(request("/ping")));
            if (reply.status != 200) {
                std::fprintf(stderr, "the page came with status %d\n", reply.status);
                return 3;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "the page did not come: %s\n", error.what());
            return 3;
        }
        if (qstrcmp(argv[3], "running") == 0)
            running = http::fetch(request("/held"));

        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                app.quit();
        });
        status = QApplication::exec();
        finishPendingWork(std::chrono::seconds(5));
    }
    return status;
}
