#pragma once

// Qt (6.4) never sets TCP_NODELAY on the sockets of QNetworkAccessManager and gives no access to
// them. Over HTTP/2 a request's body then leaves in a write of its own, a moment after its
// headers (Qt hands the body to its network thread only once the headers are out), and Nagle's
// algorithm holds that write until the server acknowledges the headers, which a server delays by
// up to 40 ms when it waits for the body before it answers. Every write and analytics query would
// pay that wait, on a real network one more round trip.

#include <QtGlobal>

#include <vector>

namespace http {

// Sets TCP_NODELAY on every TCP socket of this process that is connected to the given remote
// port and does not have it yet; the option only makes small writes leave at once. The network
// layer calls it when a connection has finished its TLS handshake, for the port it reached.
// Returns how many sockets it changed.
int setLowDelayOnConnectionsTo(quint16 port);

// The descriptors of this process's TCP sockets connected to the given remote port.
std::vector<int> tcpConnectionsTo(quint16 port);

} // namespace http
