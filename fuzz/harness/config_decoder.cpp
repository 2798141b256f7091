// One model configuration file's content (Base64 of a JSON object), decoded as at start-up and
// then used as the program uses the document: copied, printed and searched.
#include "core/tool/config/data_converter.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &text : {content, content.toBase64()}) {
        try {
            const nlohmann::ordered_json document = DataConverter::decodeConfigText(text);
            const nlohmann::ordered_json copy = document;
            (void)copy.dump();
            if (const auto list = copy.find("ModelList"); list != copy.end() && list->is_array())
                for (const auto &entry : *list)
                    (void)(entry.is_object() && entry.contains("ModelName"));
        } catch (const std::runtime_error &) {
        }
    }
    return 0;
}
