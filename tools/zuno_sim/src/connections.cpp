/*
 * Finds this process's own TCP connections by walking the descriptors in /proc/self/fd and
 * comparing socket addresses, then shuts down the ones on a given local port. Both public
 * functions hand a callback to the same walk, and its return value decides whether the walk goes
 * on. The sockets are shut down but not closed, so the descriptors stay with their owner.
 */
#include "connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

namespace zuno_sim::connections {
namespace {

// Calls f(fd, peerPort) for each connected IPv4 socket of the process on localPort.
template <class F>
void forEachConnection(int localPort, F&& f) {
  // With an error code, a directory that cannot be opened gives an empty walk instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
    sockaddr_in local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    // getsockname fails for descriptors that are not sockets, which is how files and pipes are
    // passed over.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.sin_family != AF_INET) continue;
    if (ntohs(local.sin_port) != localPort) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;  // the listening socket
    if (f(fd, static_cast<int>(ntohs(peer.sin_port)))) return;
  }
}

}  // namespace

bool shutdownOne(int localPort, int peerPort) {
  bool found = false;
  forEachConnection(localPort, [&](int fd, int peer) {
    // False keeps the walk going to the next descriptor.
    if (peer != peerPort) return false;
    ::shutdown(fd, SHUT_RDWR);
    found = true;
    return true;
  });
  return found;
}

void shutdownAll(int localPort) {
  forEachConnection(localPort, [](int fd, int) {
    ::shutdown(fd, SHUT_RDWR);
    return false;
  });
}

}  // namespace zuno_sim::connections
