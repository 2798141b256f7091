// Decoding of status replies into the status texts the device list and the printer
// information page show.
#include "devices/status/printer_info.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"

#include "support/temp_program_dir.h"

#include <QFile>

#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using printer_info::StatusDecodeError;

// Checks how a printer's status reply, a row of hexadecimal bytes separated by spaces, turns into
// translated text. The two setPrinterErrorStatus functions decode one form each from parts already
// split, analysisPrinterStatusValue picks the form by part count, and statusTextOf turns what
// cannot be decoded into a text for display. Expected texts go through the same translations as
// the decoder, so SetUp must copy the assets and set the locale before a test runs, and it starts
// the log that some tests read back.
class PrinterStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        programDir.copyAssets();
        LogUtils::init();
        ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
    }
    static QString t(const char *key) { return translate(QString::fromLatin1(key)); }
    // The texts of keys as the decoder joins them: ", " between, without the trailing comma
    // each translation carries.
    static QString texts(std::initializer_list<const char *> keys)
    {
        QStringList out;
        for (const char *k : keys) {
            QString text = t(k);
            if (text.endsWith(u','))
                text.chop(1);
            out.append(text);
        }
        return out.join(QStringLiteral(", "));
    }
    // Fills every part with the same value, then overwrites the given positions: reply(20, {{18,
    // "04"}}) is twenty bytes of 00 except index 18. A position must be below parts, as the list
    // does not grow.
    static QString reply(int parts, std::initializer_list<std::pair<int, const char *>> bytes,
                         const char *fill = "00")
    {
        QStringList list(parts, QString::fromLatin1(fill));
        for (const auto &[i, v] : bytes)
            list[i] = QString::fromLatin1(v);
        return list.join(u' ');
    }
    // An unreadable log gives an empty string, so a contains() check on it fails as a normal
    // mismatch.
    QString logText() const
    {
        QFile file(LogUtils::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    testsupport::TempProgramDir programDir;
};

TEST_F(PrinterStatus, FiveByteFormIsActiveLowAndTakesTheFirstConditionOfEachByte)
{
    struct Case {
        const char *b0, *b1, *b2;
        std::initializer_list<const char *> keys; // empty: "normal"
    };
    // A cleared bit reports a condition, so ff is idle. f5 is 1111 0101 with 0x02 and 0x08 clear;
    // uncover comes first and hides labelEnd, which f7 shows alone. In the row bf df 00, the clear
    // bits 0x40, 0x20 and 0x01 give one text from each byte, in byte order.
    const Case cases[] = {
        {"ff", "ff", "ff", {}},
        {"f5", "ff", "ff", {"uncover"}},            // 0x02 and 0x08 clear: only the first row
        {"f7", "ff", "ff", {"labelEnd"}},
        {"7f", "ff", "ff", {"pause"}},
        {"ef", "ff", "ff", {"printing"}},
        {"ff", "7f", "ff", {"labelWillEnd"}},
        {"ff", "fe", "ff", {"labelCalibrate"}},
        {"ff", "fb", "ff", {}},                     // bit 0x04 of byte 1 is not used
        {"fa", "ff", "ff", {}},                     // 0x01 and 0x04 of byte 0 are not used
        {"ff", "ff", "fe", {"cuterError"}},
        {"ff", "ff", "01", {}},                     // only bit 0x01 of byte 2 counts
        {"bf", "df", "00", {"tofError", "taken", "cuterError"}},
        {"00", "00", "00", {"uncover", "labelCalibrate", "cuterError"}},
    };
    for (const auto &c : cases) {
        // The last two bytes are 00, which would report conditions if they were read. The idle row
        // still giving normal shows that they are ignored.
        const QStringList parts{c.b0, c.b1, c.b2, "00", "00"};
        // texts() of no keys is an empty string, while the decoder answers normal, so the idle
        // case needs its own expectation.
        const QString expected = c.keys.size() ? texts(c.keys) : t("normal");
        EXPECT_EQ(printer_info::setPrinterErrorStatus5(parts), expected) << c.b0 << " " << c.b1 << " " << c.b2;
    }
}

TEST_F(PrinterStatus, TwentyByteFormIsActiveHighOnBytes17And18)
{
    struct Case {
        const char *b17, *b18;
        std::initializer_list<const char *> keys;
    };
    // Here a set bit reports a condition and 00 is idle. As in the five-byte form, each byte gives
    // at most one text: 21 sets 0x20 and 0x01 but yields only labelCalibrate, and 06 yields
    // standby although its 0x04 alone means printing.
    const Case cases[] = {
        {"00", "00", {}},
        {"21", "00", {"labelCalibrate"}},
        {"21", "04", {"labelCalibrate", "printing"}},
        {"80", "00", {}},                 // bit 0x80 of byte 17 is not used
        {"40", "80", {"carbonOut", "labelJump"}},
        {"00", "06", {"standby"}},
        {"10", "ff", {"illegalCommand", "highTemp"}},
    };
    for (const auto &c : cases) {
        // All other bytes are ff, so reading a wrong index would add a condition and break the
        // comparison.
        const QString data = reply(20, {{17, c.b17}, {18, c.b18}}, "ff");
        EXPECT_EQ(printer_info::setPrinterErrorStatus20(data.split(u' ')),
                  c.keys.size() ? texts(c.keys) : t("normal"))
            << c.b17 << " " << c.b18;
    }
}

TEST_F(PrinterStatus, AnalysisChoosesTheFormByPartCountAndReadsNormalAsConnected)
{
    struct Case {
        const char *name;
        QString data;
        QString expected;
    };
    // Five and ten parts use the active-low form, twenty the active-high one, and any other count
    // gives an empty text without raising. In the ten-part row the third byte fe gives cuterError;
    // the fd bytes of the second half would give uncover if they were read. The zz values at 0 and
    // 19 pass because the twenty-byte form does not use those positions.
    const Case cases[] = {
        {"5 idle", "ff ff ff ff ff", t("connected")},
        {"5 cover", "fd ff ff 00 00", texts({"uncover"})},
        {"10 takes its first five", "ff ff fe ff ff fd fd fd fd fd", texts({"cuterError"})},
        {"10 idle", reply(10, {}, "ff"), t("connected")},
        {"20 idle", reply(20, {}), t("connected")},
        {"20 printing", reply(20, {{18, "04"}}), texts({"printing"})},
        {"20 ignores the other bytes", reply(20, {{0, "zz"}, {19, "zz"}}), t("connected")},
        {"7 parts", reply(7, {}), QString()},
        {"empty data", QString(), QString()},
        {"one part", "ff", QString()},
        {"19 parts", reply(19, {}), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printer_info::analysisPrinterStatusValue(c.data), c.expected) << c.name;
}

TEST_F(PrinterStatus, TwoConditionsGiveTheFirstBeforeTheComma)
{
    const QString decoded = printer_info::analysisPrinterStatusValue("f5 df ff ff ff");
    EXPECT_EQ(decoded, texts({"uncover", "taken"}));
    // The translation of uncover brings its own comma, so adding one space produces the same
    // separator that the decoder writes.
    EXPECT_EQ(decoded, t("uncover") + " " + texts({"taken"})) << "joined by a separator, no trailing one";
    EXPECT_FALSE(decoded.endsWith(u','));
    EXPECT_EQ(printer_info::firstStatus(decoded), texts({"uncover"}));
    // Text without a comma comes back whole.
    EXPECT_EQ(printer_info::firstStatus(QStringLiteral("plain")), "plain");
}

TEST_F(PrinterStatus, UsedPartsThatAreNotHexadecimalRaise)
{
    EXPECT_THROW(printer_info::analysisPrinterStatusValue("zz ff ff ff ff"), StatusDecodeError);
    // Index 18 is used by this form, so a bad value there raises, while the same kind of junk in
    // an unused position is accepted.
    EXPECT_THROW(printer_info::analysisPrinterStatusValue(reply(20, {{18, "g1"}})), StatusDecodeError);
    // A signed number is refused as well, even though some hexadecimal parsers would take it.
    EXPECT_THROW(printer_info::analysisPrinterStatusValue("ff ff -1 ff ff"), StatusDecodeError);
    EXPECT_THROW(printer_info::setPrinterErrorStatus5({"ff", "ff"}), StatusDecodeError)
        << "a list too short for its form is refused, not read past its end";
    // Eighteen parts end at index 17, one short of the second byte this form needs.
    EXPECT_THROW(printer_info::setPrinterErrorStatus20(QStringList(18, "00")), StatusDecodeError);
}

TEST_F(PrinterStatus, UndecodableRepliesShowUnknownAndAreLogged)
{
    struct Case {
        const char *name;
        QString data;
        QString shown;
    };
    // Both kinds of failure, a raised error and an empty result, end as unknownStatus, so the
    // caller needs no exception handling for them. An idle reply reads normal here, not connected
    // as in analysisPrinterStatusValue.
    const Case cases[] = {
        {"not hexadecimal", "zz ff ff ff ff", t("unknownStatus")},
        {"seven parts", reply(7, {}), t("unknownStatus")},
        {"empty data", QString(), t("unknownStatus")},
        {"decodable", "fd ff ff ff ff", texts({"uncover"})},
        {"normal", "ff ff ff ff ff", t("normal")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printer_info::statusTextOf(c.data), c.shown) << c.name;
    // If the key had no translation and came back as itself, the cases above would still match on
    // both sides, so the text is checked separately.
    EXPECT_NE(t("unknownStatus"), "unknownStatus") << "the key has a text";
    EXPECT_TRUE(logText().contains("status reply cannot be decoded (status byte 0 is not a hexadecimal number"))
        << logText().toStdString();
}

TEST_F(PrinterStatus, LogsTheTextBeforeTheNormalSubstitution)
{
    // All bits set returns normal, but the log is written before that word is put in. Its line
    // therefore ends right after the colon, and the \r\n in the check below pins that down.
    printer_info::setPrinterErrorStatus5({"ff", "ff", "ff"});
    printer_info::setPrinterErrorStatus5({"fd", "ff", "ff"});
    const QString log = logText();
    EXPECT_TRUE(log.contains("]:  printerStatus:\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("]:  printerStatus:" + texts({"uncover"}) + "\r\n")) << log.toStdString();
}

TEST_F(PrinterStatus, TextsFollowTheOperatorsLanguage)
{
    // Replaces the en-US locale of SetUp. The expected texts are written out instead of fetched
    // with t(), so a lookup that ignored the new locale could not satisfy both sides.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("zh-CN")));
    EXPECT_EQ(printer_info::analysisPrinterStatusValue("fd ff ff ff ff"), QStringLiteral("开盖"));
    EXPECT_EQ(printer_info::analysisPrinterStatusValue("ff ff ff ff ff"), QStringLiteral("已连接"));
}

} // namespace
