#pragma once
// Kept-alive HTTP/1.1 connections from the calling thread to one loopback address, shared by
// every request of one HttpClient. Each request takes an idle connection (or opens one), writes
// its request once and reads the reply on the calling thread's event loop. A request is never
// sent again by this layer: whether to retry is the caller's decision.
#include "core/request/http_wire.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

class QTcpSocket;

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

    // Posts a JSON body to the path. Raises TransportError when no complete reply came.
    // The pool must outlive the call (HttpClient keeps it in a shared_ptr the call holds).
    QCoro::Task<Reply> post(QByteArray path, QByteArray body, Timeouts timeouts);

    // Idle connections kept for the next request.
    int idleCount() const { return int(_idle.size()); }

    static constexpr int maxIdle = 8;

private:
    struct SocketDeleter {
        void operator()(QTcpSocket *socket) const;
    };
    using Socket = std::unique_ptr<QTcpSocket, SocketDeleter>;

    Socket takeIdle();
    void giveBack(Socket socket);
    QCoro::Task<void> connect(QTcpSocket &socket, std::chrono::milliseconds timeout);

    QString _host;
    quint16 _port = 0;
    QByteArray _hostHeader;
    std::vector<Socket> _idle;
};

} // namespace http_connections
