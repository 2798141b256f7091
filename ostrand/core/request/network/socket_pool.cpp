// The print-service connections of the network library: what http_connections::Pool runs on.
#include "core/request/http_wire.h"
#include "core/request/network/network_parts.h"
#include "core/tool/timing.h"

#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>
#include <vector>

namespace network_parts {
namespace {

using http_connections::Reply;
using http_connections::Timeouts;
using http_connections::TransportError;

// Suspends until the socket shows any activity (connected, new data, bytes written, closed,
// an error) or the time passes. The caller looks at the socket afterwards; await_resume()
// answers false when the time passed first. Resumes from the event loop, never inside one of
// the socket's own signals.
class SocketActivity {
public:
    SocketActivity(QTcpSocket &socket, std::chrono::milliseconds timeout) : _socket(&socket), _timeout(timeout) {}
    // The signal lambdas capture this, so a copy would leave them pointing at the wrong object.
    SocketActivity(const SocketActivity &) = delete;
    SocketActivity &operator=(const SocketActivity &) = delete;
    // When the waiting coroutine is destroyed before it wakes, this cuts the signals that would
    // otherwise call into a dead object.
    ~SocketActivity() { disconnectAll(); }

    // Suspends even when data is already there, so callers check the socket first. Nothing is lost
    // between check and wait, because no event loop runs in between.
    bool await_ready() const noexcept { return false; }

    // Five socket signals and one single-shot timer compete here; whichever comes first resumes
    // the coroutine.
    void await_suspend(std::coroutine_handle<> handle)
    {
        _handle = handle;
        auto wake = [this] { resumeLater(false); };
        _connections.push_back(QObject::connect(_socket, &QAbstractSocket::connected, _socket, wake));
        _connections.push_back(QObject::connect(_socket, &QIODevice::readyRead, _socket, wake));
        _connections.push_back(QObject::connect(_socket, &QIODevice::bytesWritten, _socket, wake));
        _connections.push_back(QObject::connect(_socket, &QAbstractSocket::disconnected, _socket, wake));
        _connections.push_back(QObject::connect(_socket, &QAbstractSocket::errorOccurred, _socket, wake));
        timing::precise(_timer);
        _timer.setSingleShot(true);
        _connections.push_back(QObject::connect(&_timer, &QTimer::timeout, _socket, [this] { resumeLater(true); }));
        _timer.start(_timeout);
    }

    bool await_resume() const noexcept { return !_timedOut; }

    // What a coroutine awaits: a plain handle to this object (which itself stays put).
    struct Handle {
        // Not owned: the SocketActivity has to outlive the co_await, which a local variable in the
        // awaiting coroutine does.
        SocketActivity *activity;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { activity->await_suspend(h); }
        bool await_resume() const noexcept { return activity->await_resume(); }
    };
    Handle wait() { return Handle{this}; }

private:
    void disconnectAll()
    {
        for (const auto &c : _connections)
            QObject::disconnect(c);
        _connections.clear();
        _timer.stop();
    }

    void resumeLater(bool timedOut)
    {
        // One wait resumes its coroutine once. After the first wake the handle is empty, so a
        // second call ends here.
        if (!_handle)
            return;
        _timedOut = timedOut;
        disconnectAll();
        // The queued call carries only the handle, not this, because the resumed coroutine may
        // destroy this object as it leaves the scope of the wait.
        const auto handle = std::exchange(_handle, {});
        QMetaObject::invokeMethod(_socket, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    QTcpSocket *_socket;
    std::chrono::milliseconds _timeout;
    QTimer _timer;
    std::vector<QMetaObject::Connection> _connections;
    std::coroutine_handle<> _handle;
    bool _timedOut = false;
};

// The text ends up in PostOutcome::error, since post() catches TransportError.
[[noreturn]] void raise(const QString &text) { throw TransportError(text.toStdString()); }

// Lifts zero and negative limits to 1 ms, so 0 becomes 1 while 250 stays 250.
std::chrono::milliseconds atLeastOne(std::chrono::milliseconds span)
{
    return std::max(span, std::chrono::milliseconds(1));
}

// Each post takes a waiting connection or opens a new one, and hands it back only after a clean,
// complete reply. A connection belongs to either _idle or one running exchange(), so two requests
// never share a socket.
class SocketPool final : public network_module::Connections {
public:
    // The header text is built from the member _host, since the parameter has been moved from by
    // then; _host must therefore stay declared before _hostHeader. Host "localhost" and port 8080
    // give "localhost:8080".
    SocketPool(QString host, quint16 port)
        : _host(std::move(host)), _port(port), _hostHeader((_host + ':' + QString::number(port)).toLatin1())
    {
    }

    QCoro::Task<network_module::PostOutcome> post(QByteArray path, QByteArray body, Timeouts timeouts) override
    {
        network_module::PostOutcome outcome;
        // A transport failure becomes a value here: error is filled and reply stays empty.
        try {
            outcome.reply = co_await exchange(std::move(path), std::move(body), timeouts);
        } catch (const TransportError &e) {
            outcome.error = QString::fromStdString(e.what());
        }
        co_return outcome;
    }

    // Connections in use by a running exchange() are not counted, and one the service has closed
    // still counts until takeIdle() drops it.
    int idleCount() const override { return int(_idle.size()); }

private:
    struct SocketDeleter {
        void operator()(QTcpSocket *socket) const
        {
            // Closes at once and drops unsent data. The deletion is left to the event loop, so the
            // object is not destroyed beneath a call of its own.
            socket->abort();
            socket->deleteLater();
        }
    };
    using Socket = std::unique_ptr<QTcpSocket, SocketDeleter>;

    Socket takeIdle()
    {
        // Takes the most recently returned connection first. One that fails the test is closed as
        // the local variable goes out of scope, and the search goes on.
        while (!_idle.empty()) {
            Socket socket = std::move(_idle.back());
            _idle.pop_back();
            // The service may have closed an idle connection, or sent something unasked.
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                return socket;
        }
        return {};
    }

    void giveBack(Socket socket)
    {
        // With the pool full, the socket is closed when the parameter is destroyed.
        if (int(_idle.size()) < http_connections::Pool::maxIdle)
            _idle.push_back(std::move(socket));
    }

    QCoro::Task<void> connect(QTcpSocket &socket, std::chrono::milliseconds timeout)
    {
        socket.connectToHost(_host, _port);
        // connectToHost() only starts the attempt. Any activity wakes the loop, so the state is
        // read again each time; falling back to unconnected means the attempt failed.
        while (socket.state() != QAbstractSocket::ConnectedState) {
            if (socket.state() == QAbstractSocket::UnconnectedState)
                raise(socket.errorString());
            SocketActivity activity(socket, timeout);
            if (!co_await activity.wait())
                raise(QStringLiteral("no connection within %1 ms").arg(timeout.count()));
        }
        // Turns off the delay that TCP puts on small writes.
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    // One request and its reply; raises TransportError when no complete reply came.
    QCoro::Task<Reply> exchange(QByteArray path, QByteArray body, Timeouts timeouts)
    {
        // The coroutine owns the socket until giveBack(), so every raise below also closes the
        // connection and a half-finished exchange cannot reach the pool.
        Socket socket = takeIdle();
        if (!socket) {
            socket.reset(new QTcpSocket);
            co_await connect(*socket, atLeastOne(timeouts.connect));
        }

        const QByteArray request = http_wire::postRequest(_hostHeader, path, body);
        if (socket->write(request) != request.size())
            raise(socket->errorString());
        // write() only fills the socket's buffer; the event loop sends it while this coroutine
        // waits.
        while (socket->bytesToWrite() > 0) {
            if (socket->state() != QAbstractSocket::ConnectedState)
                raise(QStringLiteral("the connection closed while sending: ") + socket->errorString());
            // The limit starts afresh with each wait, so it bounds the time without activity and
            // not the whole sending. The same goes for the receive limit below.
            SocketActivity activity(*socket, atLeastOne(timeouts.send));
            if (!co_await activity.wait())
                raise(QStringLiteral("the request was not sent within %1 ms").arg(timeouts.send.count()));
        }

        http_wire::ReplyReader reader;
        for (;;) {
            // Received bytes are read before the state is checked, so a reply that arrives
            // together with the close still counts.
            if (socket->bytesAvailable() > 0)
                reader.feed(socket->readAll());
            if (reader.failed())
                raise(QString::fromLatin1(reader.error()));
            if (reader.done())
                break;
            // No more bytes can come. What is left is fed in and the reader is told of the end; it
            // then either has a complete reply or names the error.
            if (socket->state() != QAbstractSocket::ConnectedState) {
                reader.feed(socket->readAll());
                reader.finishAtClose();
                if (reader.done())
                    break;
                raise(QString::fromLatin1(reader.error()));
            }
            SocketActivity activity(*socket, atLeastOne(timeouts.receive));
            if (!co_await activity.wait())
                raise(QStringLiteral("no reply within %1 ms").arg(timeouts.receive.count()));
        }

        Reply reply{reader.status(), reader.body()};
        // A closed socket is of no use to the next request, and leftover bytes would be read as
        // the start of its reply. Unless all three conditions hold, the connection closes with
        // this coroutine.
        if (reader.reusable() && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            giveBack(std::move(socket));
        co_return reply;
    }

    QString _host;
    quint16 _port = 0;
    QByteArray _hostHeader;
    std::vector<Socket> _idle;
};

} // namespace

std::unique_ptr<network_module::Connections> connections(QString host, quint16 port)
{
    return std::make_unique<SocketPool>(std::move(host), port);
}

} // namespace network_parts
