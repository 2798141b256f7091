#include "orm/text_keeper.h"

#include <cstdint>
#include <cstring>

namespace orm {

QString TextKeeper::text(std::string_view utf8)
{
    if (utf8.size() > maxKeptBytes)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (_kept.empty())
        _kept.resize(slotCount);
    Kept &kept = _kept[slotOf(utf8)];
    if (!kept.valid || kept.size != utf8.size() || std::memcmp(kept.bytes, utf8.data(), utf8.size()) != 0) {
        std::memcpy(kept.bytes, utf8.data(), utf8.size());
        kept.size = utf8.size();
        kept.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        kept.valid = true;
    }
    return kept.text;
}

// The slot of a text: its length and last (at most 8) bytes, mixed. Cheap, and texts that recur
// in one column differ there (model and version numbers, port names); a clash only costs a
// second decoding, never a wrong text, as the bytes are compared in full.
std::size_t TextKeeper::slotOf(std::string_view utf8)
{
    std::uint64_t tail = 0;
    if (utf8.size() >= sizeof tail)
        std::memcpy(&tail, utf8.data() + utf8.size() - sizeof tail, sizeof tail);
    else
        for (const char c : utf8)
            tail = (tail << 8) | static_cast<unsigned char>(c);
    return std::size_t(((tail ^ utf8.size()) * 0x9E3779B97F4A7C15ull) >> 32) % slotCount;
}

} // namespace orm
