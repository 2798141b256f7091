#pragma once
// Texts of a run of rows, decoded once each: texts that repeat (models, versions, ports and
// settings recurring from row to row, a shown serial number that is the serial number of its
// row) are handed out as one shared QString. Each text is kept in a slot chosen by its bytes,
// whatever its column, so texts that alternate or cycle between rows are shared too. Used by one
// thread at a time.
#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

namespace orm {

class TextKeeper {
public:
    // The text of UTF-8 bytes.
    QString text(std::string_view utf8);

private:
    // Enough slotCount that the texts recurring in a list rarely push each other out.
    static constexpr std::size_t slotCount = 256;
    // Long texts rarely repeat; keeping them would only cost memory and hashing.
    static constexpr std::size_t maxKeptBytes = 64;
    struct Kept {
        QString text;
        std::size_t size = 0;
        bool valid = false;
        char bytes[maxKeptBytes];
    };
    static std::size_t slotOf(std::string_view utf8);

    std::vector<Kept> _kept; // by hash of the bytes; made at the first text
};

} // namespace orm
