// The text test jobs of each printer language, and sending one to a simulated printer in the
// chosen encoding.
#include "device_tools/print_text/print_text_test.h"

#include "tools_print/print_fixture.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

using printtest::PrintTest;
using testsupport::await;
namespace ptt = print_text_test;

using printtest::gbk;

// The label length and line positions grow with the text: ^LL is 100 plus 54 dots a line, so two
// lines give 208 and one gives 154, and line n starts at 10 + 54n, here 10 and 64.
TEST(TextJobs, ZplPlacesEachLineAndDropsTheDrivePrefix)
{
    // CR LF counts as one line break, so no empty line comes between ab and cd. ^CI28 is there
    // because the second argument asks for UTF-8.
    EXPECT_EQ(ptt::printTextTestByZpl("ab\r\ncd", true, "E:SIMSUN.TTF", ""),
              "^XA\r\n^CI28\r\n^LL208"
              "^FO0,10^A@N,50,50,SIMSUN.TTF^FDab^FS\r\n"
              "^FO0,64^A@N,50,50,SIMSUN.TTF^FDcd^FS\r\n"
              "^XZ\r\n");
    // Without UTF-8 the ^CI28 line is left out altogether.
    EXPECT_EQ(ptt::printTextTestByZpl("", false, "F1", "R:"), "^XA\r\n^LL154^FO0,10^A@N,50,50,R:F1^FD^FS\r\n^XZ\r\n")
        << "an empty text is one empty line; a caller's prefix goes before the font";
}

// Lines stand 30 dots apart from 32 on, while the height of 320 in the header stays the same for
// one line or three.
TEST(TextJobs, CpclPutsTheDefaultPrefixBeforeTheFont)
{
    const QString expected = "! 0 200 200 320 1\r\n"
                             "T E_F1 24 0 32 a\r\n"
                             "T E_F1 24 0 62 b\r\n"
                             "T E_F1 24 0 92 c\r\n"
                             "FORM\r\nPRINT\r\n";
    EXPECT_EQ(ptt::printTextTestByCPCL("a\nb\r\nc", false, "F1"), expected);
    // The drive prefix e_ is taken off before the default E_ goes on, so F1 and e_F1 end up as the
    // same font name.
    EXPECT_EQ(ptt::printTextTestByCPCL("a\nb\r\nc", true, "e_F1"), expected) << "same for both encodings";
    // A caller's prefix replaces the default one; the two are not joined.
    EXPECT_EQ(ptt::printTextTestByCPCL("a", false, "F1", "B:"), "! 0 200 200 320 1\r\nT B:F1 24 0 32 a\r\nFORM\r\nPRINT\r\n");
}

// Lines stand 50 dots apart from 120 on. Only the blanks around the font name go: unlike ZPL, TSPL
// keeps the E: of the name, and it adds no prefix by default.
TEST(TextJobs, TsplSetsUpThePaperTypeAndTrimsTheFont)
{
    struct Case {
        QString paperType;
        QString setup;
    };
    // Label paper gets a GAP of 2mm and black-mark paper a BLINE of 2mm. An empty type gives the
    // same setup as continuous paper, a GAP of zero.
    const std::vector<Case> cases = {
        {"标签纸", "SIZE 100mm,60mm\r\nGAP 2mm,0mm\r\n"},
        {"黑标纸", "SIZE 100mm,60mm\r\nBLINE 2mm,0mm\r\n"},
        {"", "SIZE 100mm,60mm\r\nGAP 0mm,0mm\r\n"},
        {"连续纸", "SIZE 100mm,60mm\r\nGAP 0mm,0mm\r\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ptt::printTextTestByTSPl("x\ny\nz", false, "  E:font  ", c.paperType),
                  c.setup + "CLS\r\n"
                            "TEXT 20,120,\"E:font\",0,1,1,\"x\"\r\n"
                            "TEXT 20,170,\"E:font\",0,1,1,\"y\"\r\n"
                            "TEXT 20,220,\"E:font\",0,1,1,\"z\"\r\n"
                            "PRINT 1,1\r\n")
            << c.paperType.toStdString();
    }
    EXPECT_EQ(ptt::printTextTestByTSPl("x", true, "0", "", "P_"),
              "SIZE 100mm,60mm\r\nGAP 0mm,0mm\r\nCLS\r\nTEXT 20,120,\"P_0\",0,1,1,\"x\"\r\nPRINT 1,1\r\n");
}

// ESC passes the text on with its own line breaks and ends it with four CR LF pairs. The default
// form keeps a line break inside one single ^FD field, where ZPL would place each line by itself.
TEST(TextJobs, EscEplAndTheDefaultFormCarryTheWholeText)
{
    EXPECT_EQ(ptt::printTextTestByEcs("a\r\nb"), QString("\x1b@a\r\nb\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(ptt::printTextTestByEpl("a"), "N\r\nA300,10,0,1,2,2,N,\"a\"\r\nP1\r\n");
    EXPECT_EQ(ptt::printTextTestByCustomize("a\nb", true, "E:F1"),
              "^XA\r\n^CI28\r\n^A@N,50,50,F1\r\n^FO100,100\r\n^FDa\nb^FS\r\n^XZ\r\n");
    // The default form names a character set in both cases, ^CI28 for UTF-8 and ^CI14 otherwise,
    // where the ZPL job just omits the command.
    EXPECT_EQ(ptt::printTextTestByCustomize("a", false, "F1"), "^XA\r\n^CI14\r\n^A@N,50,50,F1\r\n^FO100,100\r\n^FDa^FS\r\n^XZ\r\n");
}

// Each language escapes in its own way, so a change to one builder does not cover the others.
TEST(TextJobs, TheOperatorsTextNeverBreaksThePrinterLanguage)
{
    // ZPL: a caret or tilde would start a command; the field is written with hexadecimal escapes.
    EXPECT_EQ(ptt::zplFieldData("plain_text"), "^FDplain_text");
    // ^FH_ makes the underscore the escape sign of the field, so once it is on a literal
    // underscore has to be written as _5F too. A field without caret or tilde needs no ^FH_ and
    // keeps its underscore, as plain_text shows.
    EXPECT_EQ(ptt::zplFieldData("a^XZ~b_c"), "^FH_^FDa_5EXZ_7Eb_5Fc");
    EXPECT_TRUE(ptt::printTextTestByZpl("1^XZ", false, "F", "").contains("^FH_^FD1_5EXZ^FS\r\n"));
    EXPECT_TRUE(ptt::printTextTestByCustomize("~JA", false, "F").contains("^FH_^FD_7EJA^FS"));
    // TSPL: a double quote ends the string; it is written as \["].
    EXPECT_TRUE(ptt::printTextTestByTSPl("say \"hi\"", false, "0", "").contains("\"say \\[\"]hi\\[\"]\"\r\n"));
    // EPL: quotes and backslashes escaped, every line an A command of its own.
    EXPECT_EQ(ptt::printTextTestByEpl("a \"q\" \\\r\nb\rc"),
              "N\r\nA300,10,0,1,2,2,N,\"a \\\"q\\\" \\\\\"\r\nA300,60,0,1,2,2,N,\"b\"\r\nA300,110,0,1,2,2,N,\"c\"\r\nP1\r\n");
    // A lone CR ends a line as LF does (CPCL and ZPL place it on a line of its own).
    EXPECT_EQ(ptt::printTextTestByCPCL("a\rb", false, "F").count("\r\n"), 5);
}

// Only drive E counts, in either case and followed by a colon or an underscore. One pass is made,
// so E:E_a keeps its second prefix, and Ea stays whole because it has no separator.
TEST(TextJobs, OneDrivePrefixAtMostIsRemoved)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"E:a.ttf", "a.ttf"}, {"E_a", "a"},   {"e:a", "a"},   {"e_a", "a"},
        {"E:E_a", "E_a"},     {"Ea", "Ea"},   {"", ""},       {"X:a", "X:a"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ptt::processPrefixCharacters(in), out) << in.toStdString();
}

class TextJobSend : public PrintTest {};

// The expected jobs come from the same builders the tests above pin down, so this test covers only
// the choice of builder, the encoding and the sending.
TEST_F(TextJobSend, TheJobOfTheCommandSetReachesThePrinterInTheChosenEncoding)
{
    connectPrinter();
    const QString text = QStringLiteral("打印\n测试");
    struct Case {
        QString commandSet;
        bool utf8;
        QString job;
        QString charCodeType;
    };
    // AUTO and the unknown XYZ both fall back to the default form. The last column is compared as
    // an exact string, so it has to be spelled as the code returns it.
    const std::vector<Case> cases = {
        {"ZPL", false, ptt::printTextTestByZpl(text, false, "F1", ""), "gbk"},
        {"ZPL", true, ptt::printTextTestByZpl(text, true, "F1", ""), "uft-8"},
        {"CPCL", false, ptt::printTextTestByCPCL(text, false, "F1"), "gbk"},
        {"TSPL", false, ptt::printTextTestByTSPl(text, false, "F1", "标签纸"), "gbk"},
        {"ESC", true, ptt::printTextTestByEcs(text), "uft-8"},
        {"EPL", false, ptt::printTextTestByEpl(text), "gbk"},
        {"AUTO", false, ptt::printTextTestByCustomize(text, false, "F1"), "gbk"},
        {"XYZ", true, ptt::printTextTestByCustomize(text, true, "F1"), "uft-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commandSet.toStdString());
        // The simulated printer keeps everything it has printed, so each round compares only the
        // bytes added after this point.
        const QByteArray before = printedBytes();
        await(ptt::assignPrinterCommandByType(c.commandSet, printerId(), text, c.utf8, "F1", std::nullopt, "标签纸"));
        EXPECT_EQ(ptt::currentCharCodeType(), c.charCodeType);
        const QByteArray expected = c.utf8 ? c.job.toUtf8() : gbk(c.job);
        // gbk() returns nothing when there is no GBK codec; stopping here shows that cause instead
        // of a mismatch of the printed bytes.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(printedBytes().mid(before.size()), expected);
    }
    EXPECT_NE(gbk(text), text.toUtf8()) << "the two encodings differ for this text";
}

// The optional prefix takes the place of each language's own default: CPCL would otherwise print
// E_F1 and TSPL plain F1.
TEST_F(TextJobSend, ACallersPrefixReachesCpclAndTspl)
{
    connectPrinter();
    await(ptt::assignPrinterCommandByType("CPCL", printerId(), "a", false, "F1", QString("R:")));
    EXPECT_EQ(printedBytes(), "! 0 200 200 320 1\r\nT R:F1 24 0 32 a\r\nFORM\r\nPRINT\r\n");
    const qsizetype before = printedBytes().size();
    await(ptt::assignPrinterCommandByType("TSPL", printerId(), "a", false, "F1", QString("R:")));
    EXPECT_EQ(printedBytes().mid(before), "SIZE 100mm,60mm\r\nGAP 0mm,0mm\r\nCLS\r\nTEXT 20,120,\"R:F1\",0,1,1,\"a\"\r\nPRINT 1,1\r\n");
}

// The whole job has to be encoded before the first write, or the printer would be left with part
// of a job when the encoding fails.
TEST_F(TextJobSend, ACharacterGbkCannotHoldIsAnErrorAndNothingIsSent)
{
    connectPrinter();
    EXPECT_THROW(await(ptt::assignPrinterCommandByType("ESC", printerId(), QStringLiteral("a😀"), false, "F1", std::nullopt)),
                 promise::EncodingError);
    EXPECT_EQ(sim.requests("WriteData").size(), 0u);
    EXPECT_TRUE(printedBytes().isEmpty());
    // In UTF-8 it goes through.
    await(ptt::assignPrinterCommandByType("ESC", printerId(), QStringLiteral("a😀"), true, "F1", std::nullopt));
    // No offset is needed here, since the failed attempt left the printed bytes empty.
    EXPECT_EQ(printedBytes(), ptt::printTextTestByEcs(QStringLiteral("a😀")).toUtf8());
}

} // namespace
