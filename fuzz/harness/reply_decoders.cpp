// The decoders of a device's reply data (blank-separated hexadecimal text): value and key reads
// by key type and scaler, the hexadecimal helpers, keys 700 and 701, and the status reply.
// The first bytes choose the key type, scaler type and scaler parameter (which come from the
// model configuration); the rest is the reply text.
#include "core/tool/command/hex_transfer.h"
#include "core/tool/command/read_data.h"
#include "devices/status/printer_info.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 11)
        return 0;
    static const int keyTypes[] = {1, 2, 3, 4, 5, 101, 102, 103, 104, 105, 106, 108};
    const int keyType = keyTypes[data[0] % (sizeof keyTypes / sizeof keyTypes[0])];
    const int scalerType = int(data[1] % 7) - 1; // -1 and 5 are outside the table
    qint64 scalerParam;
    std::memcpy(&scalerParam, data + 2, sizeof scalerParam);
    const int keyId = data[10] % 2 ? 700 : 701;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 11), qsizetype(size - 11));

    (void)read_data::readValData(text);
    (void)read_data::removeControlCharacters(text);
    (void)hex_transfer::hexToString(text);
    (void)hex_transfer::hexToUin8List(text);
    (void)hex_transfer::stringToHexList(text);
    (void)hex_transfer::removeTrailingZerosFromHexString(text);
    try {
        (void)read_data::readKeyData(keyType, text, scalerType, scalerParam);
    } catch (const read_data::ReplyError &) {
    }
    try {
        (void)read_data::showKeyDecimalToHex(keyId, text);
        (void)read_data::setKeyHexToDecimal(keyId, text);
    } catch (const read_data::ReplyError &) {
    }
    try {
        (void)printer_info::firstStatus(printer_info::decodeStatusReply(text));
    } catch (const printer_info::StatusDecodeError &) {
    }
    return 0;
}
