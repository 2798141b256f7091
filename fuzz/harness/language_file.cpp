// A language file's content: its texts, or why it cannot be used.
#include "core/tool/localization.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const auto texts = Localization::decodeTexts(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!texts && error.isEmpty())
        std::abort(); // a refusal always says why
    return 0;
}
