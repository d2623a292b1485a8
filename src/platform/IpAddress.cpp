#include "platform/IpAddress.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ip {

namespace {

// The longest text either form can have: a full IPv6 address with an IPv4 tail.
constexpr qsizetype kLongest = 45;

// Reads the text as an address of the family into `out` (an in_addr or in6_addr).
bool parses(int family, QStringView text, void* out) {
    if (text.isEmpty() || text.size() > kLongest)
        return false;
    // Visible ASCII only: the C library reads up to the first NUL, and nothing else can be part
    // of an address.
    for (const QChar c : text)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    const QByteArray bytes = text.toLatin1();
    return inet_pton(family, bytes.constData(), out) == 1;
}

bool parses(int family, QStringView text) {
    in6_addr out{}; // large enough for either family
    return parses(family, text, &out);
}

} // namespace

bool isIPv4(QStringView text) {
    return parses(AF_INET, text);
}

bool isIPv6(QStringView text) {
    return parses(AF_INET6, text);
}

bool isLoopback(QStringView text) {
    in_addr v4{};
    if (parses(AF_INET, text, &v4))
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (!parses(AF_INET6, text, &v6))
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

} // namespace ip
