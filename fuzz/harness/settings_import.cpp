// A basic settings file handed in by the operator, checked against a batch of two models.
#include "system_setting/basic_set/basic_set_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto result = basic_set_file::decode(text, {QStringLiteral("QL-203"), QStringLiteral("QV-58")});
    if (const auto *values = std::get_if<FormData>(&result))
        for (auto it = values->constBegin(); it != values->constEnd(); ++it)
            (void)it.value().dump();
    return 0;
}
