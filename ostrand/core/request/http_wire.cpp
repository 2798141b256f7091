/*
 * Builds the POST request and decodes the reply piece by piece, however the bytes are split on
 * arrival. feed() appends to _pending, and run() consumes from it while the state moves from head
 * to body and then to done or failed. parseHead() chooses the framing, which decides how the
 * body's end is recognised. Bytes that cannot be used yet wait in _pending for the next feed().
 * Bytes left over after the end also stay there and make reusable() false.
 */
#include "core/request/http_wire.h"

#include <QList>

namespace http_wire {

QByteArray postRequest(const QByteArray &host, const QByteArray &path, const QByteArray &body)
{
    QByteArray out;
    out.reserve(body.size() + 200);
    out += "POST " + (path.isEmpty() ? QByteArray("/") : path) + " HTTP/1.1\r\n";
    out += "Host: " + host + "\r\n";
    out += "Content-Type: application/json; charset=utf-8\r\n";
    out += "Accept: application/json\r\n";
    // QByteArray::size() counts bytes, not characters, which is what Content-Length needs for
    // UTF-8 text.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += body;
    return out;
}

void ReplyReader::fail(const QByteArray &why)
{
    _state = State::failed;
    _error = why;
}

void ReplyReader::feed(const QByteArray &bytes)
{
    if (_state == State::failed)
        return;
    // An empty feed does not count as a started reply; finishAtClose() relies on this to choose
    // its error text.
    if (!bytes.isEmpty())
        _started = true;
    _pending += bytes;
    run();
}

void ReplyReader::finishAtClose()
{
    // Only a body without a declared length may end by the connection closing. With a length or
    // chunks still owed, the close means a truncated reply.
    if (_state == State::body && _framing == Framing::untilClose) {
        _keepAlive = false;
        _state = State::done;
        return;
    }
    if (_state != State::done && _state != State::failed)
        fail(_started ? "the connection closed in the middle of the reply" : "the connection closed before any reply");
}

void ReplyReader::run()
{
    // One feed may hold several stages, so the loop goes on after each head. After an interim
    // reply the state is still head, and the next pass parses the head that follows.
    while (_state == State::head || _state == State::body) {
        if (_state == State::head) {
            if (!parseHead())
                return;
            continue;
        }
        switch (_framing) {
        case Framing::none:
            _state = State::done;
            return;
        case Framing::length: {
            // Takes no more than the body still lacks. With _remaining 10 and 4 bytes pending, the
            // body gains 4 and _remaining becomes 6; the state stays body until a later feed
            // brings the rest.
            const qint64 take = std::min<qint64>(_remaining, _pending.size());
            _body += _pending.left(take);
            _pending.remove(0, take);
            _remaining -= take;
            if (_remaining == 0)
                _state = State::done;
            return;
        }
        // The state stays body here, because only finishAtClose() can tell that such a reply is
        // complete.
        case Framing::untilClose:
            _body += _pending;
            _pending.clear();
            if (_body.size() > maxBodySize)
                fail("the reply body is too large");
            return;
        case Framing::chunked:
            parseChunked();
            return;
        }
    }
}

bool ReplyReader::parseHead()
{
    const qsizetype end = _pending.indexOf("\r\n\r\n");
    if (end < 0) {
        if (_pending.size() > maxHeadSize)
            fail("the reply head is too large");
        return false;
    }
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes
    // below.
    const QList<QByteArray> lines = _pending.left(end).split('\n');
    _pending.remove(0, end + 4);

    const QByteArray statusLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    // For "HTTP/1.1 200 OK" the second part is "200". The reason phrase is ignored and may be
    // absent.
    const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
    if (!statusLine.startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        fail("not an HTTP reply: " + statusLine.left(80));
        return false;
    }
    const bool http10 = statusLine.startsWith("HTTP/1.0");

    // -1 means that no Content-Length was seen, which must stay distinct from a declared length of
    // 0.
    qint64 length = -1;
    bool chunked = false;
    // HTTP/1.0 closes after a reply unless a Connection header says keep-alive; HTTP/1.1 stays
    // open unless one says close.
    bool connectionClose = http10;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            fail("malformed header line");
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            // The digits are checked by hand because toLongLong() would also accept a sign. A
            // repeated header passes only if it gives the same length.
            bool numeric = !value.isEmpty();
            for (char c : value)
                numeric = numeric && c >= '0' && c <= '9';
            const qint64 n = value.toLongLong();
            if (!numeric || n > maxBodySize || (length >= 0 && length != n)) {
                fail("unusable Content-Length: " + value.left(40));
                return false;
            }
            length = n;
        } else if (name == "transfer-encoding") {
            chunked = value.toLower().endsWith("chunked");
        } else if (name == "connection") {
            const QByteArray v = value.toLower();
            if (v.contains("close"))
                connectionClose = true;
            else if (v.contains("keep-alive"))
                connectionClose = false;
        }
    }

    if (status < 200) { // an interim reply; the real one follows
        return true;
    }
    _status = status;
    _keepAlive = !connectionClose;
    _state = State::body;
    // These two statuses never carry a body, whatever the headers say, so they are tested before
    // the framing headers.
    if (status == 204 || status == 304) {
        _framing = Framing::none;
    } else if (chunked) {
        // Chunked framing takes precedence: a Content-Length in the same head is then not used.
        _framing = Framing::chunked;
        _chunkStep = ChunkStep::size;
    } else if (length >= 0) {
        _framing = length == 0 ? Framing::none : Framing::length;
        _remaining = length;
    } else {
        _framing = Framing::untilClose;
        // The close marks the end of this body, so the connection cannot carry another request.
        _keepAlive = false;
    }
    return true;
}

// Works through the chunks in _pending until it needs more bytes, failed or is done.
void ReplyReader::parseChunked()
{
    // For "4\r\nabcd\r\n0\r\n\r\n" the steps are size 4, data "abcd", dataEnd, size 0, then
    // trailer, where the empty line ends the reply. _chunkStep and _remaining keep the position
    // between feeds.
    for (;;) {
        switch (_chunkStep) {
        case ChunkStep::size: {
            const qsizetype end = _pending.indexOf("\r\n");
            if (end < 0) {
                if (_pending.size() > 1024)
                    fail("malformed chunk size");
                return;
            }
            QByteArray sizeText = _pending.left(end);
            // A chunk extension is dropped before the hexadecimal number is read: "1a;x=y" gives a
            // size of 26.
            if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
                sizeText.truncate(semicolon);
            sizeText = sizeText.trimmed();
            bool ok = false;
            const qint64 size = sizeText.toLongLong(&ok, 16);
            if (!ok || size < 0 || _body.size() + size > maxBodySize) {
                fail("malformed chunk size");
                return;
            }
            _pending.remove(0, end + 2);
            _remaining = size;
            _chunkStep = size == 0 ? ChunkStep::trailer : ChunkStep::data;
            break;
        }
        case ChunkStep::data: {
            const qint64 take = std::min<qint64>(_remaining, _pending.size());
            _body += _pending.left(take);
            _pending.remove(0, take);
            _remaining -= take;
            if (_remaining > 0)
                return;
            _chunkStep = ChunkStep::dataEnd;
            break;
        }
        case ChunkStep::dataEnd:
            // The line end after the data may itself be split between two feeds, so nothing is
            // judged until both bytes are there.
            if (_pending.size() < 2)
                return;
            if (!_pending.startsWith("\r\n")) {
                fail("malformed chunk end");
                return;
            }
            _pending.remove(0, 2);
            _chunkStep = ChunkStep::size;
            break;
        case ChunkStep::trailer: {
            const qsizetype end = _pending.indexOf("\r\n");
            if (end < 0) {
                if (_pending.size() > maxHeadSize)
                    fail("the reply trailer is too large");
                return;
            }
            // Trailer lines are discarded one by one; a line end at position 0 is the empty line
            // that closes the reply.
            const bool last = end == 0;
            _pending.remove(0, end + 2);
            if (last) {
                _state = State::done;
                return;
            }
            break;
        }
        }
    }
}

} // namespace http_wire
