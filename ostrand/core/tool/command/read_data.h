#pragma once
// Decoding of device replies (the reply's "data": bytes as blank-separated hexadecimal text)
// into the texts the screens show. Pure. Functions that can fail throw ReplyError, which the
// callers catch. The identity reads that send commands are in core/tool/device/read_data.h.
#include <QString>

#include <optional>
#include <stdexcept>

namespace read_data {

class ReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every run of the characters U+0000..U+0019 and U+007F removed (U+001A..U+001F stay).
QString removeControlCharacters(const QString &text);

// The text of a value read: "" and "00" give ""; otherwise the UTF-8 text without control
// characters and without one leading "_".
QString readValData(const QString &hex);

// The shown text of a key read by key type: 1 UTF-8 text without control characters (a leading
// "_" stays); 2 the bytes in reverse order as decimal numbers joined by "."; 3, 4 the pieces
// joined by ":"; 108 the bytes in order joined by "."; any other type a little-endian integer,
// signed by countDataSum and shown through the scaler (0: v, 1: v + c, 2: v - c, 3: v / c
// truncated toward zero, 4: v * c). An empty reply gives "". Throws ReplyError for an integer
// key without a scaler, a scaler type outside 0..4, a division by 0 or bytes that are not
// hexadecimal.
QString readKeyData(int keyType, const QString &hex, std::optional<int> scalerType = std::nullopt,
                    std::optional<qint64> scalerParam = std::nullopt);

// v with the sign of its key type: 101 8-bit, 103 16-bit, 105 32-bit two's complement;
// 102, 104, 106 unchanged; any other type the 16-bit rule (v > 32767 gives v - 65536).
qint64 countDataSum(int keyType, qint64 value);

// Keys 700 and 701 are shown in hexadecimal: decimal text -> lower-case hexadecimal padded to
// four digits (1234 -> 04d2), and back for writing (04d2 -> 1234). Other keys pass unchanged.
// Throws ReplyError for a text that is not a number of the expected base.
QString showKeyDecimalToHex(int keyId, const QString &text);
QString setKeyHexToDecimal(int keyId, const QString &text);

} // namespace read_data
