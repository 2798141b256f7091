/*
 * Passes the posts for one host and port to a Connections object from the network library, and
 * turns a missing reply into a TransportError.
 */
#include "core/request/http_connections.h"

#include "core/request/network_module.h"

namespace http_connections {

Pool::Pool(QString host, quint16 port) : _host(std::move(host)), _port(port) {}

// Defined here because unique_ptr needs the complete Connections type to delete it, and the header
// only declares it.
Pool::~Pool() = default;

QCoro::Task<Reply> Pool::post(QByteArray path, QByteArray body, Timeouts timeouts)
{
    // When the library does not load, _connections stays null and the next post tries again.
    if (!_connections) {
        QString error;
        const network_module::Table *table = network_module::table(&error);
        if (!table)
            throw TransportError(error.toStdString());
        _connections = table->connections(_host, _port);
    }
    network_module::PostOutcome outcome = co_await _connections->post(std::move(path), std::move(body), timeouts);
    if (!outcome.reply)
        throw TransportError(outcome.error.toStdString());
    co_return std::move(*outcome.reply);
}

int Pool::idleCount() const { return _connections ? _connections->idleCount() : 0; }

} // namespace http_connections
