#pragma once
// The HTTP/1.1 wire format of the print-service link: the request the client writes, and a
// reader for the reply that is fed the bytes as they arrive (Content-Length, chunked, or up
// to the end of the connection; interim 1xx replies skipped).
#include <QByteArray>

namespace http_wire {

// "POST <path> HTTP/1.1" with Host, JSON content type, Content-Length and keep-alive.
QByteArray postRequest(const QByteArray &host, const QByteArray &path, const QByteArray &body);

class ReplyReader {
public:
    enum class State { head, body, done, failed };

    static constexpr qsizetype maxHeadSize = 64 * 1024;
    static constexpr qsizetype maxBodySize = 64 * 1024 * 1024;

    // Takes the next bytes of the connection.
    void feed(const QByteArray &bytes);
    // The connection ended: completes a reply that runs to the end of the connection and
    // fails any other unfinished one.
    void finishAtClose();

    State state() const { return _state; }
    bool done() const { return _state == State::done; }
    bool failed() const { return _state == State::failed; }
    // What went wrong, for the log.
    const QByteArray &error() const { return _error; }
    // True once any byte of a reply arrived.
    bool started() const { return _started; }

    int status() const { return _status; }
    const QByteArray &body() const { return _body; }
    // Whether the connection may carry the next request.
    bool reusable() const { return _state == State::done && _keepAlive && _pending.isEmpty(); }

private:
    enum class Framing { length, chunked, untilClose, none };
    enum class ChunkStep { size, data, dataEnd, trailer };

    void run();
    bool parseHead();
    void parseChunked();
    void fail(const QByteArray &why);

    State _state = State::head;
    QByteArray _pending;
    QByteArray _body;
    QByteArray _error;
    bool _started = false;
    int _status = 0;
    bool _keepAlive = true;
    Framing _framing = Framing::none;
    qint64 _remaining = 0;
    ChunkStep _chunkStep = ChunkStep::size;
};

} // namespace http_wire
