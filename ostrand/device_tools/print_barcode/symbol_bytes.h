#pragma once
// The text to give ZXing's writer for a symbol that must carry exactly these bytes: every byte
// as one character of 0 to 255. With no character set named, the writer puts them into byte
// mode as they are and writes no ECI header (as a printer does with the bytes it is sent).
#include <QByteArray>

#include <string>

namespace symbol_bytes {

inline std::wstring asByteCharacters(const QByteArray &bytes)
{
    std::wstring out;
    out.reserve(std::size_t(bytes.size()));
    for (const char c : bytes)
        out.push_back(wchar_t(static_cast<unsigned char>(c)));
    return out;
}

} // namespace symbol_bytes
