#pragma once
// Builders of the printer parameter commands. A command is ESC FS, "& V1 ", a verb with its
// arguments and CR LF; key commands then append fields of raw bytes. Every builder answers the
// command as hexadecimal text (two lower-case digits a byte, each followed by a blank, then the
// key fields); none sends anything.
//
// Texts are written as their UTF-8 bytes. Operator text can never change a command: a quoted
// text (a name or a value) holding a double quote or a control character (CR, LF, ESC, ...)
// is refused, and character references such as "&amp;" are sent as the characters typed. A key
// value that does not fit its key is refused. Refusals throw CommandError, whose message
// never quotes the value (it can be a password).
#include <QString>

#include <stdexcept>

namespace custom_instruction {

// The parameter level written first in every getkey and setkey field text.
inline constexpr const char *byteParaLevel = "00";

// Key types of the numbered parameters.
enum KeyType : int {
    KeyText = 1,        // UTF-8 text, zero-padded to the key length
    KeyIpReversed = 2,  // a.b.c.d stored last part first
    KeyMac = 3,         // aa:bb:cc:dd:ee:ff
    KeyMacAlt = 4,      // as KeyMac
    KeyInt8 = 101,
    KeyUInt8 = 102,
    KeyInt16 = 103,
    KeyUInt16 = 104,
    KeyInt32 = 105,
    KeyUInt32 = 106,
    KeyDotted = 108,    // a.b.c.d in the given order
};

class CommandError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// ESC FS & V1 do "name" CR LF.
QString doCommand(const QString &name);
// ESC FS & V1 do "a" "b" "c" CR LF (a verb, a kind and a file name).
QString doSpecialCommand(const QString &a, const QString &b, const QString &c);
// ESC FS & V1 getval "name" CR LF; logs "generate val command->" and the text.
QString getVal(const QString &name);
// ESC FS & V1 setval "name" "value" CR LF (the value is not logged).
QString setVal(const QString &name, const QString &value);

// The length byte of a key: type 1 the given length (a read of length 0 asks for 32); 2 -> 4;
// 3, 4 -> 6; 101, 102 -> 1; 103, 104 -> 2; 105, 106, 108 -> 4; any other type the given length.
int keyLength(int keyType, int givenLength, bool forRead);

// ESC FS & V1 getkey CR LF, then "<level> <key id, 2 bytes LE> <length>". Logs
// "generate key command->" and the text. Throws CommandError for a key id outside 0..65535 or
// a length outside 0..255 (they would address another key).
QString getKey(int keyId, int keyType, int keyLength);

// ESC FS & V1 setkey CR LF, then "<level> <key id> <length> <value bytes>". Value bytes by key
// type: 1 the UTF-8 bytes zero-padded to the key length; 2 the four parts of a.b.c.d in
// upper-case hexadecimal, last part first; 3, 4 the six groups of aa:bb:cc:dd:ee:ff as typed;
// 108 the four parts in the given order; 101-106 the decimal value scaled (scaler type 0: d,
// 1: d - c, 2: d + c, 3: d * c, 4: d / c truncated) and written least significant byte first
// over 1, 2 or 4 bytes. Throws CommandError for a value that does not fit its key (not a
// number, outside the range of the key's bytes, an address part above 255, a malformed MAC
// address, text longer than the key), a scaler type outside 0..4, a division by 0 or a key
// type that cannot be written.
QString setKey(int keyId, int keyLength, int keyType, int scalerType, qint64 scalerParam, const QString &value);

// The command text form of raw command bytes: two lower-case digits a byte, each followed by
// one blank.
QString dataProcess(const QByteArray &command);

} // namespace custom_instruction
