#pragma once

// Whether a text is an IP address in its standard textual form, as the C library reads it
// (inet_pton): IPv4 in dotted decimal with exactly four parts and no leading zeros; IPv6 in
// colon-separated hexadecimal with "::" compression (and a trailing dotted IPv4 part). Nothing
// else passes: no surrounding blanks, no scope id ("%eth0"), no shortened IPv4 forms ("127.1"),
// no hexadecimal or octal IPv4 parts, no IPv4 text for IPv6.

#include <QStringView>

namespace ip {

bool isIPv4(QStringView text);
bool isIPv6(QStringView text);

// Whether the text, in one of those forms, is a loopback address: 127.0.0.0/8, ::1, or
// 127.0.0.0/8 written as an IPv4-mapped IPv6 address.
bool isLoopback(QStringView text);

} // namespace ip
