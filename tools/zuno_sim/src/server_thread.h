// Binding an HTTP server of this library and running its accept loop on a thread of its own.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace zuno_sim::server_thread {

// Binds `server` to `host`:`port` (0: any free port) and answers the bound port. Throws
// std::runtime_error, naming `who`, when the address cannot be had.
int bind(httplib::Server& server, const std::string& host, int port, const std::string& who);

// Runs the accept loop of a bound `server` on a new thread; returns once it is listening.
std::thread listen(httplib::Server& server);

}  // namespace zuno_sim::server_thread
