/*
 * Splits server start-up into binding and accepting, so that the port is known before the
 * background thread takes its first request.
 */
#include "server_thread.h"

#include <chrono>
#include <stdexcept>

namespace zuno_sim::server_thread {

int bind(httplib::Server& server, const std::string& host, int port, const std::string& who) {
  if (port == 0) {
    const int bound = server.bind_to_any_port(host);
    if (bound <= 0) throw std::runtime_error(who + ": cannot bind " + host);
    return bound;
  }
  if (!server.bind_to_port(host, port))
    throw std::runtime_error(who + ": cannot bind " + host + ":" + std::to_string(port));
  return port;
}

std::thread listen(httplib::Server& server) {
  httplib::Server* s = &server;
  // The lambda holds a plain pointer, so the server must outlive the returned thread.
  std::thread thread([s] { s->listen_after_bind(); });
  while (!s->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace zuno_sim::server_thread
