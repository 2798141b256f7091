#pragma once
// Kept-alive HTTP/1.1 connections from the calling thread to one loopback address, shared by
// every request of one HttpClient. Each request takes an idle connection (or opens one), writes
// its request once and reads the reply on the calling thread's event loop. A request is never
// sent again by this layer: whether to retry is the caller's decision. The connections
// themselves are in the network library (network_module.h), taken at the pool's first request.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace network_module {
class Connections;
}

namespace http_connections {

// A request that got no usable reply: refused, timed out, closed, or a broken reply.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Reply {
    int status = 0;
    QByteArray body;
};

struct Timeouts {
    std::chrono::milliseconds connect{60000};
    std::chrono::milliseconds send{60000};
    std::chrono::milliseconds receive{60000}; // longest silence while waiting for the reply
};

class Pool {
public:
    Pool(QString host, quint16 port);
    ~Pool();
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    // Posts a JSON body to the path. Raises TransportError when no complete reply came (the
    // network library not loading included). The pool must outlive the call (HttpClient keeps
    // it in a shared_ptr the call holds).
    QCoro::Task<Reply> post(QByteArray path, QByteArray body, Timeouts timeouts);

    // Idle connections kept for the next request.
    int idleCount() const;

    static constexpr int maxIdle = 8;

private:
    QString _host;
    quint16 _port = 0;
    std::unique_ptr<network_module::Connections> _connections;
};

} // namespace http_connections
