// The HTTP reply reader of the print-service client, fed the bytes of a connection in pieces
// (the first byte sets the piece size), then the body read as the client reads it.
#include "core/request/http_wire.h"
#include "core/tool/json_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0] % 64) + 1;
    http_wire::ReplyReader reader;
    for (std::size_t at = 1; at < size && !reader.done() && !reader.failed(); at += piece)
        reader.feed(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(std::min(piece, size - at))));
    reader.finishAtClose();
    if (reader.done() && reader.failed())
        std::abort();
    if (reader.done() && reader.body().size() > http_wire::ReplyReader::maxBodySize)
        std::abort();
    if (reader.done()) {
        try {
            (void)json_input::parseObject(std::string_view(reader.body().constData(), std::size_t(reader.body().size())),
                                          "the reply body");
        } catch (const json_input::Error &) {
        }
    }
    return 0;
}
