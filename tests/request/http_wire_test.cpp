// Reading HTTP replies as their bytes arrive, and the request the client writes.
#include "core/request/http_wire.h"

#include <gtest/gtest.h>

#include <vector>

using http_wire::ReplyReader;

namespace {

// Describes one connection's input and what the reader must report at the end of it, including the
// unfinished and refused replies.
struct ReplyCase {
    const char *name;
    std::vector<QByteArray> pieces; // fed one after the other
    bool closed;                    // the connection ends after the pieces
    // Stays at body while bytes are still due. A reply that is short becomes failed only when the
    // connection closes.
    ReplyReader::State state;
    // Zero until a head has been accepted. A fault in the body or chunks comes later, so the
    // status read from the head is kept, as in the case with the bad chunk size.
    int status;
    // Holds what has arrived so far, also for a reply that is incomplete or failed.
    QByteArray body;
    // True needs a complete reply, no closing announced or implied by HTTP/1.0, an end that is
    // known without closing, and no bytes left over. The "junk" case is done and still not
    // reusable.
    bool reusable;
};

} // namespace

TEST(HttpWire, RepliesAreReadWhateverTheirFramingAndSplit)
{
    // Chunk sizes are hexadecimal and may carry an extension: "4" and "6;x=1" give 4 + 6 = 10
    // bytes, the same ten that the single chunk "a" announces. The split cases cut inside a header
    // name, inside a line end and between a size and its data, so the reader has to keep its place
    // between feeds. The last case sends 71680 bytes without an end of head and must fail instead
    // of buffering on.
    const ReplyCase cases[] = {
        {"content length in one piece", {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"code\":0}\n"}, false,
         ReplyReader::State::done, 200, "{\"code\":0}\n", true},
        {"split in the head and the body",
         {"HTTP/1.1 200 OK\r\nConte", "nt-Length: 10\r\n", "\r\n{\"cod", "e\":0}"}, false, ReplyReader::State::done,
         200, "{\"code\":0}", true},
        {"header names in any case", {"HTTP/1.1 200 OK\r\ncontent-LENGTH: 2\r\n\r\n{}"}, false,
         ReplyReader::State::done, 200, "{}", true},
        {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"co\r\n6;x=1\r\nde\":0}\r\n0\r\n\r\n"},
         false, ReplyReader::State::done, 200, "{\"code\":0}", true},
        {"chunked, split everywhere",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "a", "\r\n{\"code\"", ":0}", "\r", "\n0\r\nX-T: 1\r\n",
          "\r\n"},
         false, ReplyReader::State::done, 200, "{\"code\":0}", true},
        {"interim reply skipped", {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"}, false,
         ReplyReader::State::done, 200, "{}", true},
        {"connection close", {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}"}, false,
         ReplyReader::State::done, 200, "{}", false},
        {"HTTP/1.0 closes by default", {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n{}"}, false,
         ReplyReader::State::done, 200, "{}", false},
        {"HTTP/1.0 keep-alive", {"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\n{}"}, false,
         ReplyReader::State::done, 200, "{}", true},
        {"body up to the end of the connection", {"HTTP/1.1 200 OK\r\n\r\n{\"code\"", ":0}"}, true,
         ReplyReader::State::done, 200, "{\"code\":0}", false},
        {"empty body", {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"}, false,
         ReplyReader::State::done, 500, "", true},
        {"no content", {"HTTP/1.1 204 No Content\r\n\r\n"}, false, ReplyReader::State::done, 204, "", true},
        {"bytes after the reply make the connection unusable", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}junk"},
         false, ReplyReader::State::done, 200, "{}", false},
        {"still waiting for the body", {"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"code\""}, false,
         ReplyReader::State::body, 200, "{\"code\"", false},
        {"closed in the middle of the body", {"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"code\""}, true,
         ReplyReader::State::failed, 200, "{\"code\"", false},
        {"closed before any byte", {}, true, ReplyReader::State::failed, 0, "", false},
        {"closed in the middle of the chunks", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{}"}, true,
         ReplyReader::State::failed, 200, "{}", false},
        {"not HTTP", {"SSH-2.0-OpenSSH\r\n\r\n"}, false, ReplyReader::State::failed, 0, "", false},
        {"status not a number", {"HTTP/1.1 abc OK\r\n\r\n"}, false, ReplyReader::State::failed, 0, "", false},
        {"length not a number", {"HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\n"}, false, ReplyReader::State::failed,
         0, "", false},
        {"two different lengths", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}"}, false,
         ReplyReader::State::failed, 0, "", false},
        {"chunk size not hexadecimal", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}, false,
         ReplyReader::State::failed, 200, "", false},
        {"head without end grows too large", {"HTTP/1.1 200 OK\r\nX: " + QByteArray(70 * 1024, 'a')}, false,
         ReplyReader::State::failed, 0, "", false},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case, so no state or leftover bytes carry over.
        ReplyReader reader;
        for (const QByteArray &piece : c.pieces)
            reader.feed(piece);
        // Closing means different things: with neither a length nor chunks it is the regular end
        // of the body, but with 7 of 20 announced bytes received it is a failure.
        if (c.closed)
            reader.finishAtClose();
        EXPECT_EQ(reader.state(), c.state) << reader.error().toStdString();
        EXPECT_EQ(reader.status(), c.status);
        EXPECT_EQ(reader.body(), c.body);
        EXPECT_EQ(reader.reusable(), c.reusable);
    }
}

// An empty path is written as "/". The body {"a":1} is 7 bytes long. In the second request 中 takes
// three bytes in UTF-8, which with the two quotes makes 5, whereas counting characters would give
// 3 and the service would stop reading too early.
TEST(HttpWire, RequestIsOnePostWithLengthAndJsonType)
{
    // The whole request is compared, so the order of the headers and the blank line before the
    // body are fixed too.
    EXPECT_EQ(http_wire::postRequest("127.0.0.1:19999", "", "{\"a\":1}"),
              QByteArray("POST / HTTP/1.1\r\nHost: 127.0.0.1:19999\r\nContent-Type: application/json; charset=utf-8\r\n"
                         "Accept: application/json\r\nContent-Length: 7\r\nConnection: keep-alive\r\n\r\n{\"a\":1}"));
    // The length counts bytes, not characters.
    EXPECT_TRUE(http_wire::postRequest("h", "/", "\"中\"").contains("Content-Length: 5\r\n"));
}
