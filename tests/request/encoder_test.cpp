// The text encoders that turn printable text into the hexadecimal form of device data.
#include "core/request/promise.h"

#include <gtest/gtest.h>

namespace {

// One row for both tables below. The error cases leave hex empty, because their test never reads
// it.
struct CodePageCase {
    const char *name;
    QString text;
    int codePage;
    QString hex;
};

} // namespace

TEST(TextEncoders, GbkByDefaultUtf8ForAnyOtherName)
{
    // The result is lower-case hexadecimal with one blank between bytes. "A中" gives one byte for A
    // and two for 中 in GBK (41, d6 d0), but three for 中 in UTF-8 (e4 b8 ad). Empty text gives
    // empty text, without a stray blank.
    const struct {
        QString text;
        QString encoding;
        QString hex;
    } cases[] = {
        {QStringLiteral("A中"), QStringLiteral("gbk"), QStringLiteral("41 d6 d0")},
        {QStringLiteral("A中"), QStringLiteral("utf8"), QStringLiteral("41 e4 b8 ad")},
        {QStringLiteral("A中"), QStringLiteral("GBK"), QStringLiteral("41 e4 b8 ad")}, // only "gbk" selects GBK
        {QStringLiteral("€"), QStringLiteral("gbk"), QStringLiteral("80")},
        {QStringLiteral("😀"), QStringLiteral("utf-8"), QStringLiteral("f0 9f 98 80")},
        {QString(), QStringLiteral("gbk"), QString()},
        {QStringLiteral("\r\n"), QStringLiteral("gbk"), QStringLiteral("0d 0a")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.encoding.toStdString());
        EXPECT_EQ(promise::strToHexStr(c.text, c.encoding), c.hex);
    }
    // With no encoding given, GBK is used.
    EXPECT_EQ(promise::strToHexStr(QStringLiteral("A中")), QStringLiteral("41 d6 d0"));
}

TEST(TextEncoders, CodePagesWriteTheirOwnBytes)
{
    // In the double-byte pages the second byte can fall in the ASCII range, as in 台, which is a5
    // 78 in Big5, so the output cannot be split into characters by looking for values below 80.
    // Pages that are not in the table, here 1252 and 0, fall back to Latin-1, where é (U+00E9) is
    // simply e9.
    const CodePageCase cases[] = {
        {"DOS Cyrillic", QStringLiteral("Жё№"), 866, QStringLiteral("86 f1 fc")},
        {"Windows Thai", QStringLiteral("ก฿"), 874, QStringLiteral("a1 df")},
        {"Shift-JIS", QStringLiteral("あ～"), 932, QStringLiteral("82 a0 81 60")},
        {"GBK", QStringLiteral("中文"), 936, QStringLiteral("d6 d0 ce c4")},
        {"Korean", QStringLiteral("한"), 949, QStringLiteral("c7 d1")},
        {"Big5", QStringLiteral("中台"), 950, QStringLiteral("a4 a4 a5 78")},
        {"Windows Turkish", QStringLiteral("ğ€"), 1254, QStringLiteral("f0 80")},
        {"Windows Arabic", QStringLiteral("ع"), 1256, QStringLiteral("da")},
        {"UTF-8 for 1258", QStringLiteral("é"), 1258, QStringLiteral("c3 a9")},
        {"Latin-1 for a page not in the table", QStringLiteral("é"), 1252, QStringLiteral("e9")},
        {"Latin-1 for zero", QStringLiteral("ÿA"), 0, QStringLiteral("ff 41")},
        {"ASCII stays ASCII", QStringLiteral("Az09"), 866, QStringLiteral("41 7a 30 39")},
        {"empty text", QString(), 936, QString()},
    };
    for (const CodePageCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(promise::strToHexStrByCodePage(c.text, c.codePage), c.hex);
    }
}

TEST(TextEncoders, CharacterTheEncodingCannotHoldIsAnError)
{
    // Nothing may be replaced by a question mark or dropped, since the device would then print
    // something else. Page 437 is not in the table and so is treated as Latin-1, which has no euro
    // sign. A lone surrogate such as U+D800 is half of a pair and no character, so even UTF-8 must
    // refuse it.
    const CodePageCase cases[] = {
        {"Chinese in Latin-1", QStringLiteral("a中"), 1252, {}},
        {"Euro sign in Latin-1", QStringLiteral("€"), 437, {}},
        {"accented letter in DOS Cyrillic", QStringLiteral("é"), 866, {}},
        {"German sharp s in Shift-JIS", QStringLiteral("ß"), 932, {}},
        {"emoji in GBK", QStringLiteral("😀"), 936, {}},
        {"Arabic ligature in Windows Arabic", QStringLiteral("ﷲ"), 1256, {}},
        {"Cyrillic in Windows Turkish", QStringLiteral("Ж"), 1254, {}},
        {"Hangul in Big5", QStringLiteral("한"), 950, {}},
        {"broken surrogate in UTF-8", QString(QChar(0xd800)), 1258, {}},
    };
    for (const CodePageCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(promise::strToHexStrByCodePage(c.text, c.codePage), promise::EncodingError);
    }
    // The default encoding and the encoding chosen by name follow the same rule. U+DC00 is the
    // other half of a surrogate pair, again alone.
    EXPECT_THROW(promise::strToHexStr(QStringLiteral("😀")), promise::EncodingError);
    EXPECT_THROW(promise::strToHexStr(QString(QChar(0xdc00)), QStringLiteral("utf8")), promise::EncodingError);
}

TEST(TextEncoders, ErrorNamesTheCharacter)
{
    try {
        promise::strToHexStrByCodePage(QStringLiteral("ab中"), 1252);
        // Reached only if nothing was thrown. Without it the test would pass when the error is
        // missing.
        FAIL() << "no error";
    } catch (const promise::EncodingError &e) {
        // 中 is U+4E2D. The letters a and b before it can be encoded, so the message has to name
        // the third character and not the first.
        EXPECT_NE(std::string(e.what()).find("U+4E2D"), std::string::npos) << e.what();
    }
}
