/*
 * Finds this process's TCP sockets by remote port and turns on TCP_NODELAY for them. It lists
 * /proc/self/fd, keeps the descriptors whose protocol, family and peer port match, then sets the
 * option on each. The search spans the whole process, so a matching socket is changed whichever
 * code opened it.
 */
#include "access/LowDelay.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>

namespace http {

namespace {

// The descriptors this process has open.
std::vector<int> openDescriptors() {
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return fds;
    // The listing includes the descriptor opendir() itself uses; it is left out because closedir()
    // ends it.
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // "." and ".." give no digits, so end stays at the start of the name and they are skipped.
        if (end != entry->d_name && *end == '\0' && fd != own)
            fds.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return fds;
}

bool intOption(int fd, int level, int name, int& value) {
    socklen_t size = sizeof value;
    return getsockopt(fd, level, name, &value, &size) == 0;
}

// True for a TCP socket connected to the given remote port.
bool isTcpConnectedTo(int fd, quint16 port) {
    int protocol = 0;
    int domain = 0;
    // Files and pipes drop out here, since getsockopt() fails on anything but a socket.
    if (!intOption(fd, SOL_SOCKET, SO_PROTOCOL, protocol) || protocol != IPPROTO_TCP ||
        !intOption(fd, SOL_SOCKET, SO_DOMAIN, domain) || (domain != AF_INET && domain != AF_INET6))
        return false;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    // A listening or unconnected socket has no peer and fails here.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return false;
    const in_port_t remote = peer.ss_family == AF_INET
                                 ? reinterpret_cast<const sockaddr_in&>(peer).sin_port
                                 : reinterpret_cast<const sockaddr_in6&>(peer).sin6_port;
    // The port is stored in network byte order: unconverted, 443 (0x01BB) would read as 47873 on a
    // little-endian machine.
    return ntohs(remote) == port;
}

} // namespace

std::vector<int> tcpConnectionsTo(quint16 port) {
    std::vector<int> fds;
    for (const int fd : openDescriptors())
        if (isTcpConnectedTo(fd, port))
            fds.push_back(fd);
    return fds;
}

int setLowDelayOnConnectionsTo(quint16 port) {
    int changed = 0;
    for (const int fd : tcpConnectionsTo(port)) {
        int noDelay = 0;
        // Sockets with the option already on are not counted, so an immediate second call over the
        // same connections returns 0.
        if (!intOption(fd, IPPROTO_TCP, TCP_NODELAY, noDelay) || noDelay)
            continue;
        const int on = 1;
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0)
            ++changed;
    }
    return changed;
}

} // namespace http
