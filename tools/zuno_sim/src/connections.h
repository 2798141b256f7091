// Reaching the accepted connections of an HTTP server from inside its request handlers.
#pragma once

namespace zuno_sim::connections {

// Shuts down the accepted TCP connection of this process whose local port is `localPort`
// and whose peer port is `peerPort`; false when there is none.
bool shutdownOne(int localPort, int peerPort);
// Shuts down every accepted connection on `localPort` (idle keep-alive connections included).
void shutdownAll(int localPort);

}  // namespace zuno_sim::connections
