#pragma once
#include <QString>

namespace RegExpUtils {
// True when the text holds a character outside 0x00..0x7F (file names must be plain ASCII).
inline bool containsChineseOrSpecialCharacters(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return true;
    return false;
}
} // namespace RegExpUtils
