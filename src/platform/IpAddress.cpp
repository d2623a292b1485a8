#include "platform/IpAddress.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ip {

namespace {

// The longest text either form can have: a full IPv6 address with an IPv4 tail.
constexpr qsizetype kLongest = 45;

bool parses(int family, QStringView text) {
    if (text.isEmpty() || text.size() > kLongest)
        return false;
    // Visible ASCII only: the C library reads up to the first NUL, and nothing else can be part
    // of an address.
    for (const QChar c : text)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    const QByteArray bytes = text.toLatin1();
    in6_addr out{}; // large enough for either family
    return inet_pton(family, bytes.constData(), &out) == 1;
}

} // namespace

bool isIPv4(QStringView text) {
    return parses(AF_INET, text);
}

bool isIPv6(QStringView text) {
    return parses(AF_INET6, text);
}

} // namespace ip
