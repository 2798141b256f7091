#pragma once
// Conversions between values and hexadecimal text (bytes as two-digit hexadecimal numbers
// separated by single blanks), shared by the command builders and the reply decoders.
// Pure and synchronous. Functions that can fail say so and throw std::invalid_argument.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace hex_transfer {

// The n low bytes of value, least significant first, two lower-case digits each, joined by
// blanks; negative values in two's complement; higher bytes dropped. n defaults to 2.
QString decimalToLittleEndianHex(qint64 value, int n = 2);

// value in upper-case hexadecimal, padded to at least two characters ("-" first when negative).
QString intToHex(qint64 value);

// text with every ":" replaced by a blank.
QString formatterMacValue(const QString &text);

// text split at ".", each part a decimal integer written by intToHex, the parts in reverse
// order, joined by blanks. Throws when a part is not a decimal integer.
QString decimalValueToHex(const QString &text);

// The UTF-8 bytes of text followed by zero bytes up to length (when given and larger), two
// lower-case digits each, joined by blanks. Never UTF-16 units.
QString strToHexString(const QString &text, std::optional<int> length = std::nullopt);

// Bytes as two lower-case digits, each followed by one blank (the command text form).
QString bytesToCommandHex(const QByteArray &bytes);

// The bytes decoded as UTF-8 (malformed sequences become U+FFFD). One trailing " 00" is
// dropped first when the text has at least four characters.
QString hexToString(const QString &hex);

// The bytes of the text: split at every single blank, each piece read as hexadecimal; a piece
// that is not hexadecimal (an empty piece too) gives 0; values keep their low eight bits.
QByteArray hexToUin8List(const QString &hex);

// The same pieces as integers, not cut to bytes (a bad piece gives 0).
std::vector<qint64> stringToHexList(const QString &hex);

// The list up to and including its last non-zero element (empty when it has none).
std::vector<qint64> stringRemoveEndList(const std::vector<qint64> &values);

// stringToHexList followed by stringRemoveEndList.
std::vector<qint64> removeTrailingZerosFromHexString(const QString &hex);

} // namespace hex_transfer
