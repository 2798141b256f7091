// The bytes of every parameter command builder, and the values each builder refuses.
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/hex_transfer.h"
#include "core/tool/command/read_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ci = custom_instruction;

namespace {

// The trailing blank lets a case append its payload directly. That payload is the level, the key
// id with its low byte first, the length and, for setkey, the value bytes. Key 300 is 0x012c, so
// it appears as "2c 01".
const QString kGetKeyHead = QStringLiteral("1b 1c 26 20 56 31 20 67 65 74 6b 65 79 0d 0a ");
// KeyRoundTrip also cuts commands by the size of this text, so the trailing blank matters there
// too: without it the first field of the remainder would be empty and the value bytes would start
// one field later.
const QString kSetKeyHead = QStringLiteral("1b 1c 26 20 56 31 20 73 65 74 6b 65 79 0d 0a ");

// The builder call is wrapped in a function so that it runs inside the test body. Called directly
// in the table, it would run during static initialisation, where an exception ends the program
// before any test starts.
struct BuildCase {
    const char *name;
    std::function<QString()> build;
    QString expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name; without it
// a failure would show the raw bytes of the struct. It has to stay in the namespace of BuildCase.
void PrintTo(const BuildCase &c, std::ostream *os) { *os << c.name; }

class BuilderBytes : public ::testing::TestWithParam<BuildCase> {};

// The comparison is exact, including digit case and trailing blanks. Both cases occur in the
// expected texts: integer values and key ids use lower-case digits, while address parts and the
// length 26 ("1A") use upper-case ones, and MAC groups keep the case they were typed in.
TEST_P(BuilderBytes, GivesTheExpectedHexText)
{
    EXPECT_EQ(GetParam().build().toStdString(), GetParam().expected.toStdString());
}

// Types with a fixed size ignore the length passed in: getkey_mac4 passes 9 and still asks for 6
// bytes, getkey_102 passes 5 and asks for 1. Integers are scaled first and then stored low byte
// first in two's complement, so -5 times 100 is -500, or 0xfe0c, sent as "0c fe". Dividing drops
// the remainder: 125 / 10 is stored as 12, or 0c. Type 2 reverses the four address parts while
// type 108 keeps their order. Both heads must be defined above this table, since objects at
// namespace scope are initialised from top to bottom and the expected texts copy them.
const std::vector<BuildCase> kBuildCases = {
    {"getval_model", [] { return ci::getVal("model"); },
     "1b 1c 26 20 56 31 20 67 65 74 76 61 6c 20 22 6d 6f 64 65 6c 22 0d 0a "},
    {"do_reset", [] { return ci::doCommand("reset_printer"); },
     "1b 1c 26 20 56 31 20 64 6f 20 22 72 65 73 65 74 5f 70 72 69 6e 74 65 72 22 0d 0a "},
    {"do_special", [] { return ci::doSpecialCommand("del", "img", "a.bmp"); },
     "1b 1c 26 20 56 31 20 64 6f 20 22 64 65 6c 22 20 22 69 6d 67 22 20 22 61 2e 62 6d 70 22 0d 0a "},
    {"setval_ascii", [] { return ci::setVal("ssid", "ab"); },
     "1b 1c 26 20 56 31 20 73 65 74 76 61 6c 20 22 73 73 69 64 22 20 22 61 62 22 0d 0a "},
    // Text goes out as UTF-8 bytes, never as UTF-16 code units.
    {"setval_chinese_is_utf8", [] { return ci::setVal("n", QStringLiteral("中")); },
     "1b 1c 26 20 56 31 20 73 65 74 76 61 6c 20 22 6e 22 20 22 e4 b8 ad 22 0d 0a "},
    {"setval_latin_is_utf8", [] { return ci::setVal("n", QStringLiteral("é")); },
     "1b 1c 26 20 56 31 20 73 65 74 76 61 6c 20 22 6e 22 20 22 c3 a9 22 0d 0a "},
    // A character reference typed by the operator reaches the device as typed.
    {"setval_reference_sent_as_typed", [] { return ci::setVal("n", "&amp;&#013;"); },
     "1b 1c 26 20 56 31 20 73 65 74 76 61 6c 20 22 6e 22 20 22 26 61 6d 70 3b 26 23 30 31 33 3b 22 0d 0a "},
    {"setval_empty_value", [] { return ci::setVal("n", ""); },
     "1b 1c 26 20 56 31 20 73 65 74 76 61 6c 20 22 6e 22 20 22 22 0d 0a "},

    {"getkey_text_len0_asks_32", [] { return ci::getKey(4, 1, 0); }, kGetKeyHead + "00 04 00 20"},
    {"getkey_text_len8", [] { return ci::getKey(4, 1, 8); }, kGetKeyHead + "00 04 00 08"},
    {"getkey_ip", [] { return ci::getKey(300, 2, 0); }, kGetKeyHead + "00 2c 01 04"},
    {"getkey_mac3", [] { return ci::getKey(7, 3, 0); }, kGetKeyHead + "00 07 00 06"},
    {"getkey_mac4", [] { return ci::getKey(7, 4, 9); }, kGetKeyHead + "00 07 00 06"},
    {"getkey_101", [] { return ci::getKey(1, 101, 0); }, kGetKeyHead + "00 01 00 01"},
    {"getkey_102", [] { return ci::getKey(1, 102, 5); }, kGetKeyHead + "00 01 00 01"},
    {"getkey_103", [] { return ci::getKey(1, 103, 0); }, kGetKeyHead + "00 01 00 02"},
    {"getkey_104", [] { return ci::getKey(1, 104, 0); }, kGetKeyHead + "00 01 00 02"},
    {"getkey_105", [] { return ci::getKey(1, 105, 0); }, kGetKeyHead + "00 01 00 04"},
    {"getkey_106", [] { return ci::getKey(1, 106, 0); }, kGetKeyHead + "00 01 00 04"},
    {"getkey_108", [] { return ci::getKey(1, 108, 0); }, kGetKeyHead + "00 01 00 04"},
    {"getkey_other_type_given_length", [] { return ci::getKey(0xFFFF, 5, 26); }, kGetKeyHead + "00 ff ff 1A"},

    {"setkey_103_negative", [] { return ci::setKey(253, 0, 103, 0, 0, "-2"); }, kSetKeyHead + "00 fd 00 02 fe ff"},
    {"setkey_102_divided", [] { return ci::setKey(1, 0, 102, 4, 10, "125"); }, kSetKeyHead + "00 01 00 01 0c"},
    {"setkey_ip_reversed", [] { return ci::setKey(1, 0, 2, 0, 0, "192.168.1.10"); }, kSetKeyHead + "00 01 00 04 0A 01 A8 C0"},
    {"setkey_dotted_in_order", [] { return ci::setKey(1, 0, 108, 0, 0, "192.168.1.10"); },
     kSetKeyHead + "00 01 00 04 C0 A8 01 0A"},
    {"setkey_dotted_zeros", [] { return ci::setKey(1, 0, 108, 0, 0, "0.0.0.0"); }, kSetKeyHead + "00 01 00 04 00 00 00 00"},
    {"setkey_text_padded", [] { return ci::setKey(1, 8, 1, 0, 0, "AB"); },
     kSetKeyHead + "00 01 00 08 41 42 00 00 00 00 00 00"},
    {"setkey_text_exact_length", [] { return ci::setKey(1, 2, 1, 0, 0, "AB"); }, kSetKeyHead + "00 01 00 02 41 42"},
    {"setkey_text_utf8_counted_in_bytes", [] { return ci::setKey(1, 4, 1, 0, 0, QStringLiteral("中")); },
     kSetKeyHead + "00 01 00 04 e4 b8 ad 00"},
    {"setkey_mac_as_typed", [] { return ci::setKey(9, 0, 3, 0, 0, "00:1A:2b:3C:4d:5E"); },
     kSetKeyHead + "00 09 00 06 00 1A 2b 3C 4d 5E"},
    {"setkey_mac4", [] { return ci::setKey(9, 0, 4, 0, 0, "ff:ff:ff:ff:ff:ff"); },
     kSetKeyHead + "00 09 00 06 ff ff ff ff ff ff"},
    // Edge values of every integer type.
    {"setkey_101_min", [] { return ci::setKey(1, 0, 101, 0, 0, "-128"); }, kSetKeyHead + "00 01 00 01 80"},
    {"setkey_101_max", [] { return ci::setKey(1, 0, 101, 0, 0, "127"); }, kSetKeyHead + "00 01 00 01 7f"},
    {"setkey_102_max", [] { return ci::setKey(1, 0, 102, 0, 0, "255"); }, kSetKeyHead + "00 01 00 01 ff"},
    {"setkey_102_zero", [] { return ci::setKey(1, 0, 102, 0, 0, "0"); }, kSetKeyHead + "00 01 00 01 00"},
    {"setkey_103_min", [] { return ci::setKey(1, 0, 103, 0, 0, "-32768"); }, kSetKeyHead + "00 01 00 02 00 80"},
    {"setkey_104_max", [] { return ci::setKey(1, 0, 104, 0, 0, "65535"); }, kSetKeyHead + "00 01 00 02 ff ff"},
    {"setkey_105_min", [] { return ci::setKey(1, 0, 105, 0, 0, "-2147483648"); }, kSetKeyHead + "00 01 00 04 00 00 00 80"},
    {"setkey_105_max", [] { return ci::setKey(1, 0, 105, 0, 0, "2147483647"); }, kSetKeyHead + "00 01 00 04 ff ff ff 7f"},
    {"setkey_106_max", [] { return ci::setKey(1, 0, 106, 0, 0, "4294967295"); }, kSetKeyHead + "00 01 00 04 ff ff ff ff"},
    {"setkey_106_byte_order", [] { return ci::setKey(0x1234, 0, 106, 0, 0, "305419896"); },
     kSetKeyHead + "00 34 12 04 78 56 34 12"},
    {"setkey_plus_sign", [] { return ci::setKey(1, 0, 102, 0, 0, "+7"); }, kSetKeyHead + "00 01 00 01 07"},
    // Scalers: 1 subtracts, 2 adds, 3 multiplies, 4 divides truncating toward zero.
    {"setkey_scaler1", [] { return ci::setKey(1, 0, 104, 1, 3, "10"); }, kSetKeyHead + "00 01 00 02 07 00"},
    {"setkey_scaler2", [] { return ci::setKey(1, 0, 104, 2, 3, "10"); }, kSetKeyHead + "00 01 00 02 0d 00"},
    {"setkey_scaler3", [] { return ci::setKey(1, 0, 103, 3, 100, "-5"); }, kSetKeyHead + "00 01 00 02 0c fe"},
    {"setkey_scaler4_truncates_toward_zero", [] { return ci::setKey(1, 0, 101, 4, 2, "-7"); },
     kSetKeyHead + "00 01 00 01 fd"},
    // A shown value outside the range is fine when the stored one fits.
    {"setkey_scaler1_brings_into_range", [] { return ci::setKey(1, 0, 102, 1, 100, "300"); },
     kSetKeyHead + "00 01 00 01 c8"},
};

// The case name becomes the last part of the test name, as in
// Commands/BuilderBytes.GivesTheExpectedHexText/getkey_ip. GoogleTest therefore needs names that
// are unique within the table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, BuilderBytes, ::testing::ValuesIn(kBuildCases),
                         [](const auto &info) { return std::string(info.param.name); });

// There is no expected output here, only a fragment of the error message, which shows that the
// intended check refused the input and not some other one.
struct RefusalCase {
    const char *name;
    std::function<QString()> build;
    const char *messagePart; // what the error must say
};
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class BuilderRefusals : public ::testing::TestWithParam<RefusalCase> {};

// A case passes only when the builder throws CommandError with the expected fragment in its
// message. An exception of another type is not caught here, so GoogleTest reports it as a failure
// of that case.
TEST_P(BuilderRefusals, ThrowsAClearError)
{
    try {
        const QString built = GetParam().build();
        // Printing the built bytes shows what would have been sent for input that had to be
        // refused.
        FAIL() << "built " << built.toStdString();
    } catch (const ci::CommandError &e) {
        // Searching for a fragment leaves the rest of the wording free to change.
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
    }
}

// Several values sit one step outside a limit, such as 128 and -129 for type 101. The range
// applies to the scaled value: 26 times 10 is 260, above 255, although 26 itself fits. The
// scaled_overflow product exceeds even 64 bits, so it must be refused rather than wrapped into a
// number that might pass. Key id 65540 is 65536 + 4, so keeping only its low two bytes would
// address key 4. Twenty nines are a valid number that is too large, hence a different message from
// "12a". The NUL case uses QChar(0) because a C string literal would end at that character.
const std::vector<RefusalCase> kRefusalCases = {
    // Operator text that would change the command.
    {"setval_quote", [] { return ci::setVal("ssid", "a\" \"b"); }, "double quote"},
    {"setval_cr", [] { return ci::setVal("ssid", "a\rb"); }, "control character"},
    {"setval_lf", [] { return ci::setVal("ssid", "a\nb"); }, "control character"},
    {"setval_esc", [] { return ci::setVal("ssid", "a\x1b\x1c& V1 do \"reset_printer\""); }, "control character"},
    {"setval_nul", [] { return ci::setVal("ssid", QString(QChar(0))); }, "control character"},
    {"setval_name_quote", [] { return ci::setVal("a\"", "b"); }, "name holds a double quote"},
    {"getval_lf", [] { return ci::getVal("model\r\n"); }, "control character"},
    {"do_quote", [] { return ci::doCommand("x\""); }, "double quote"},
    {"do_special_file_name_quote", [] { return ci::doSpecialCommand("del", "img", "a\".bmp"); }, "third text"},
    // Integers outside the range of their bytes, signed and unsigned.
    {"int8_above", [] { return ci::setKey(1, 0, 101, 0, 0, "128"); }, "-128..127"},
    {"int8_below", [] { return ci::setKey(1, 0, 101, 0, 0, "-129"); }, "-128..127"},
    {"uint8_negative", [] { return ci::setKey(1, 0, 102, 0, 0, "-1"); }, "0..255"},
    {"uint8_above", [] { return ci::setKey(1, 0, 102, 0, 0, "256"); }, "0..255"},
    {"int16_above", [] { return ci::setKey(1, 0, 103, 0, 0, "32768"); }, "-32768..32767"},
    {"uint16_above", [] { return ci::setKey(1, 0, 104, 0, 0, "65536"); }, "0..65535"},
    {"int32_above", [] { return ci::setKey(1, 0, 105, 0, 0, "2147483648"); }, "2147483647"},
    {"uint32_negative", [] { return ci::setKey(1, 0, 106, 0, 0, "-1"); }, "4294967295"},
    {"uint32_above", [] { return ci::setKey(1, 0, 106, 0, 0, "4294967296"); }, "4294967295"},
    {"beyond_64_bits", [] { return ci::setKey(1, 0, 106, 0, 0, "99999999999999999999"); }, "does not fit"},
    {"scaled_out_of_range", [] { return ci::setKey(1, 0, 102, 3, 10, "26"); }, "scaled value"},
    {"scaled_overflow", [] { return ci::setKey(1, 0, 106, 3, 9223372036854775807LL, "9223372036854775807"); },
     "scaled value"},
    {"not_a_number", [] { return ci::setKey(1, 0, 102, 0, 0, "12a"); }, "not a whole decimal number"},
    {"empty_number", [] { return ci::setKey(1, 0, 102, 0, 0, ""); }, "not a whole decimal number"},
    {"fraction", [] { return ci::setKey(1, 0, 102, 0, 0, "1.5"); }, "not a whole decimal number"},
    {"lone_sign", [] { return ci::setKey(1, 0, 102, 0, 0, "-"); }, "not a whole decimal number"},
    {"blank_around", [] { return ci::setKey(1, 0, 102, 0, 0, " 12"); }, "not a whole decimal number"},
    {"scaler_type_5", [] { return ci::setKey(1, 0, 102, 5, 1, "1"); }, "scaler type 5"},
    {"scaler_divides_by_zero", [] { return ci::setKey(1, 0, 102, 4, 0, "1"); }, "divides by 0"},
    // Addresses.
    {"ip_part_above_255", [] { return ci::setKey(1, 0, 2, 0, 0, "192.168.1.256"); }, "0 to 255"},
    {"dotted_part_above_255", [] { return ci::setKey(1, 0, 108, 0, 0, "300.1.1.1"); }, "0 to 255"},
    {"ip_three_parts", [] { return ci::setKey(1, 0, 2, 0, 0, "192.168.1"); }, "four parts"},
    {"ip_five_parts", [] { return ci::setKey(1, 0, 108, 0, 0, "1.2.3.4.5"); }, "four parts"},
    {"ip_letters", [] { return ci::setKey(1, 0, 2, 0, 0, "a.b.c.d"); }, "0 to 255"},
    {"ip_negative", [] { return ci::setKey(1, 0, 2, 0, 0, "-1.2.3.4"); }, "0 to 255"},
    {"ip_empty_part", [] { return ci::setKey(1, 0, 2, 0, 0, "1..3.4"); }, "0 to 255"},
    {"mac_five_groups", [] { return ci::setKey(1, 0, 3, 0, 0, "00:1A:2B:3C:4D"); }, "MAC address"},
    {"mac_dashes", [] { return ci::setKey(1, 0, 3, 0, 0, "00-1A-2B-3C-4D-5E"); }, "MAC address"},
    {"mac_not_hex", [] { return ci::setKey(1, 0, 4, 0, 0, "0G:1A:2B:3C:4D:5E"); }, "MAC address"},
    {"mac_one_digit", [] { return ci::setKey(1, 0, 3, 0, 0, "0:1A:2B:3C:4D:5E"); }, "MAC address"},
    {"mac_blank_injected", [] { return ci::setKey(1, 0, 3, 0, 0, "00:1A:2B:3C:4D:5E 01"); }, "MAC address"},
    // Text longer than the key (counted in UTF-8 bytes).
    {"text_too_long", [] { return ci::setKey(1, 8, 1, 0, 0, "0123456789"); }, "10 bytes long, the key holds 8"},
    {"text_utf8_too_long", [] { return ci::setKey(1, 2, 1, 0, 0, QStringLiteral("中")); }, "3 bytes long"},
    // Keys that would address another key, and types that cannot be written.
    {"key_type_unwritable", [] { return ci::setKey(1, 2, 5, 0, 0, "1"); }, "key type 5"},
    {"key_id_above_two_bytes", [] { return ci::setKey(65540, 0, 102, 0, 0, "1"); }, "key id 65540"},
    {"key_id_negative", [] { return ci::getKey(-1, 102, 0); }, "key id -1"},
    {"getkey_id_above_two_bytes", [] { return ci::getKey(65536, 1, 0); }, "key id 65536"},
    {"getkey_length_above_byte", [] { return ci::getKey(4, 1, 256); }, "key length 256"},
    {"setkey_length_above_byte", [] { return ci::setKey(4, 300, 1, 0, 0, "a"); }, "key length 300"},
};

INSTANTIATE_TEST_SUITE_P(Commands, BuilderRefusals, ::testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Values may be passwords, so error texts must not repeat them. Each build fails in a different
// check: a double quote, 11 bytes for a key of 4, a non-number, a bad IP address and a bad MAC
// address. The quote splits the first value after "s3cr", which is why the search uses that
// prefix, the longest part all five values share. A new check that reports an operator's value
// deserves a case here.
TEST(BuilderRefusalMessages, NeverQuoteTheValue)
{
    const std::vector<std::function<QString()>> builds = {
        [] { return ci::setVal("wifi_password", "s3cr\"etValue"); },
        [] { return ci::setKey(1, 4, 1, 0, 0, "s3cretValue"); },
        [] { return ci::setKey(1, 0, 102, 0, 0, "s3cretValue"); },
        [] { return ci::setKey(1, 0, 2, 0, 0, "s3cretValue"); },
        [] { return ci::setKey(1, 0, 3, 0, 0, "s3cretValue"); },
    };
    for (const auto &build : builds) {
        try {
            build();
            // Unlike FAIL, this does not return, so the remaining builds are still tried.
            ADD_FAILURE() << "no error";
        } catch (const ci::CommandError &e) {
            EXPECT_EQ(std::string(e.what()).find("s3cr"), std::string::npos) << e.what();
        }
    }
}

// What setKey stores, read back with the reply decoder, gives the shown value again.
struct RoundTrip {
    int keyType;
    // The same scaler is given to both directions, and the reader applies the inverse: what setKey
    // subtracts under type 1, readKeyData adds back.
    int scalerType;
    qint64 scalerParam;
    const char *value;
};

// Encodes each value, cuts the value bytes out of the command and decodes them with the same key
// type and scaler. For type 102 with scaler 1 and 40, "200" is stored as 160, or a0, and reading
// adds 40 again. The values are picked so that nothing is lost: -1230 divides evenly by 10,
// whereas 125 would come back as 120. The stored number must also fit its type, as 6553 times 10 =
// 65530 just does in two unsigned bytes. Length 0 is passed because none of these types takes its
// size from that argument.
TEST(KeyRoundTrip, WrittenBytesReadBackAsTheValue)
{
    const std::vector<RoundTrip> cases = {
        {101, 0, 0, "-128"}, {101, 0, 0, "127"},     {102, 0, 0, "255"},    {103, 0, 0, "-32768"},
        {104, 0, 0, "65535"}, {105, 0, 0, "-2147483648"}, {106, 0, 0, "4294967295"}, {102, 1, 40, "200"},
        {103, 2, 7, "-100"}, {104, 3, 10, "6553"},  {103, 4, 10, "-1230"}, {105, 3, 1000, "-2147483"},
        {2, 0, 0, "192.168.1.10"}, {108, 0, 0, "10.0.0.254"}, {3, 0, 0, "00:1a:2b:3c:4d:5e"},
    };
    for (const auto &c : cases) {
        const QString command = ci::setKey(10, 0, c.keyType, c.scalerType, c.scalerParam, c.value);
        // The next step cuts by position, so it would yield meaningless bytes if the head
        // differed. ASSERT stops the whole test here, including the cases still to come.
        ASSERT_TRUE(command.startsWith(kSetKeyHead));
        // level, key id (2 bytes), length, then the value bytes.
        const QString valueBytes = command.mid(kSetKeyHead.size()).section(u' ', 4);
        // Both sides are lowered because setKey writes address bytes in upper case and MAC groups
        // as typed, and the reader keeps the case of MAC groups. Only the value has to survive,
        // not its digit case.
        EXPECT_EQ(read_data::readKeyData(c.keyType, valueBytes.toLower(), c.scalerType, c.scalerParam).toStdString(),
                  QString(c.value).toLower().toStdString())
            << "type " << c.keyType << " scaler " << c.scalerType;
    }
}

// As in BuildCase, the call is deferred until the test runs, which also lets conversions with
// different arguments share one table.
struct HexCase {
    const char *name;
    std::function<QString()> convert;
    QString expected;
};
void PrintTo(const HexCase &c, std::ostream *os) { *os << c.name; }

class HexConversions : public ::testing::TestWithParam<HexCase> {};

// Upper and lower case digits count as different here, so "0A" from intToHex and "fe ff" from
// decimalToLittleEndianHex each pin the case that function writes.
TEST_P(HexConversions, GiveTheExpectedText)
{
    EXPECT_EQ(GetParam().convert().toStdString(), GetParam().expected.toStdString());
}

// decimalToLittleEndianHex writes two bytes unless told otherwise and silently drops higher ones:
// 0x12345 becomes "45 23". Callers have to check the range first. intToHex pads to two digits but
// does not cut, so 4096 gives "1000", which is no longer a single byte. strToHexString likewise
// pads with zero bytes up to the length yet leaves longer text whole, so it does not enforce a
// key's size. The data_process input states its length of 3, since the zero byte would otherwise
// end it early.
const std::vector<HexCase> kHexCases = {
    {"le_negative", [] { return hex_transfer::decimalToLittleEndianHex(-2); }, "fe ff"},
    {"le_high_bytes_dropped", [] { return hex_transfer::decimalToLittleEndianHex(0x12345); }, "45 23"},
    {"le_four_bytes", [] { return hex_transfer::decimalToLittleEndianHex(1, 4); }, "01 00 00 00"},
    {"le_one_byte", [] { return hex_transfer::decimalToLittleEndianHex(255, 1); }, "ff"},
    {"int_to_hex_pads", [] { return hex_transfer::intToHex(10); }, "0A"},
    {"int_to_hex_no_limit", [] { return hex_transfer::intToHex(4096); }, "1000"},
    {"mac_format", [] { return hex_transfer::formatterMacValue("aa:BB:cc"); }, "aa BB cc"},
    {"decimal_value_reversed", [] { return hex_transfer::decimalValueToHex("1.2.255"); }, "FF 02 01"},
    {"str_utf8", [] { return hex_transfer::strToHexString(QStringLiteral("A中")); }, "41 e4 b8 ad"},
    {"str_padded", [] { return hex_transfer::strToHexString("A", 3); }, "41 00 00"},
    {"str_longer_than_length", [] { return hex_transfer::strToHexString("ABC", 2); }, "41 42 43"},
    {"data_process", [] { return ci::dataProcess(QByteArray("\x1b\x00\xff", 3)); }, "1b 00 ff "},
};

INSTANTIATE_TEST_SUITE_P(Hex, HexConversions, ::testing::ValuesIn(kHexCases),
                         [](const auto &info) { return std::string(info.param.name); });

// This helper reports bad parts with std::invalid_argument, whereas the setKey cases for the same
// kinds of input, ip_letters and ip_empty_part, expect CommandError. Code that calls the helper
// directly has to handle the former.
TEST(HexConversionErrors, DecimalValueToHexRefusesNonNumbers)
{
    EXPECT_THROW(hex_transfer::decimalValueToHex("1.x.3"), std::invalid_argument);
    EXPECT_THROW(hex_transfer::decimalValueToHex("1..3"), std::invalid_argument);
}

} // namespace
