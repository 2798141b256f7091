// Stored images in the printer's own language: directory replies turned into names, the
// delete and print texts of each label language, the ESC/POS NV graphics commands and key
// list, and what reaches a simulated printer.
#include "device_tools/admin_tools/read_del_print_image.h"
#include "device_tools/print_text/print_text_test.h"

#include "tools_print/print_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace rdp = read_del_print_image;
using Json = nlohmann::ordered_json;

// Each language has its own reply layout and parser; the shared table runs them through one
// function pointer type. A parser has to pass over headings, sizes and files that are no images,
// and a blank reply gives an empty list.
TEST(StoredImageNames, DirectoryRepliesOfEachLanguage)
{
    struct Case {
        const char *language;
        QStringList (*parse)(const QString &);
        QString reply;
        QStringList names;
    };
    // ZPL drops the drive in front of a name and takes one name a line, so b.gif after E:a.bmp is
    // not read. TSPL splits at a lone CR and ignores the closing 1a bytes. EPL keeps the blank
    // after LOGO.PCX, while CPCL cuts each line at the first blank, which also removes the size.
    const QList<Case> cases{
        {"ZPL", rdp::zplImageNames, QStringLiteral("- DIR E:*.*\r\n* E:LOGO.GRF 1234\r\n* E:FONT.TTF 99\r\n"),
         {"LOGO.GRF"}},
        {"ZPL", rdp::zplImageNames, QStringLiteral("LOGO.PNG\r\nx E:a.bmp b.gif\r\n"), {"LOGO.PNG", "a.bmp"}},
        {"ZPL", rdp::zplImageNames, QString(), {}},
        {"TSPL", rdp::tsplImageNames, QStringLiteral("A.BMP\rB.TXT\rC.PNG\r\x1a\x1a"), {"A.BMP", "C.PNG"}},
        {"TSPL", rdp::tsplImageNames, QStringLiteral("  \r\n"), {}},
        {"EPL", rdp::eplImageNames, QStringLiteral("Graphics:\r\nLOGO.PCX \r\n\r\nOTHER\r\n"), {"LOGO.PCX "}},
        {"CPCL", rdp::cpclImageNames, QStringLiteral("Directory\r\nLOGO.PCX   2048\r\nREADME 10\r\n\r\n x.BMP 5\n"),
         {"LOGO.PCX", "x.BMP"}},
        {"CPCL", rdp::cpclImageNames, QStringLiteral(" \r\n"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.parse(c.reply), c.names) << c.language << " " << c.reply.toStdString();
}

// nullopt means that there is no command to send. Deleting and printing have to agree on it, so
// each row gives both results for the same name.
TEST(StoredImageCommands, DeleteAndPrintTextsByLanguage)
{
    struct Case {
        QString language;
        QString name;
        std::optional<QString> del;
        std::optional<QString> print;
    };
    // EPL names its graphics without the ending, so LOGO.PCX is sent as LOGO, and a bare PCX
    // leaves no name to send. The language has to match in upper case: zpl gives nothing where ZPL
    // does.
    const QList<Case> cases{
        {"ZPL", "LOGO.GRF", QStringLiteral("^XA\r\n^IDE:LOGO.GRF\r\n^XZ\r\n"),
         QStringLiteral("^XA^PW1000^LL480^PON^FO100,100^XGE:LOGO.GRF^FS^XZ\r\n\r\n\r\n\r\n")},
        {"TSPL", "A.BMP", QStringLiteral("KILL E\"A.BMP\"\r\n"),
         QStringLiteral("SIZE 100mm,80mm\r\nDIRECTION 1,0\r\nCLS\r\nPUTBMP 0,0,\"A.BMP\"\r\nPRINT 1,1\r\n")},
        {"EPL", "LOGO.PCX", QStringLiteral("GK\"LOGO\"\r\n"), QStringLiteral("GG0,0,\"LOGO\"\r\nP1\r\n")},
        {"EPL", "PCX", std::nullopt, std::nullopt},
        {"CPCL", "LOGO.PCX", QStringLiteral("! U1 DEL LOGO.PCX \r\n"),
         QStringLiteral("! 0 200 200 559 1\r\nPW 799\r\nPCX 10 10 !<LOGO.PCX \r\nFORM\r\nPRINT\r\n")},
        {"AUTO", "LOGO.PCX", std::nullopt, std::nullopt},
        {"zpl", "LOGO.GRF", std::nullopt, std::nullopt},
        // A stored name that would end its command early is never sent.
        {"TSPL", "A.BMP\"\r\nKILL E\"*", std::nullopt, std::nullopt},
        {"ZPL", "A.GRF\r\n^XA", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rdp::deleteOneText(c.language, c.name), c.del) << c.language.toStdString() << " " << c.name.toStdString();
        EXPECT_EQ(rdp::printText(c.language, c.name), c.print) << c.language.toStdString() << " " << c.name.toStdString();
    }
}

// B"X.GRF has a quote in its name and is skipped without stopping the others.
TEST(StoredImageCommands, DeleteAllTexts)
{
    const QStringList names{"A.GRF", "B\"X.GRF", "C.GRF"};
    // ZPL packs all names into one format, with one ^ID line for each.
    EXPECT_EQ(rdp::deleteAllTexts("ZPL", names), QStringList{"^XA\r\n^IDE:A.GRF\r\n^IDE:C.GRF\r\n^XZ\r\n"});
    // EPL deletes by wildcard, so the names play no part in its command.
    EXPECT_EQ(rdp::deleteAllTexts("EPL", names), QStringList{"GK\"*\"\r\n"});
    // CPCL needs a text of its own for each file, in the order of the list.
    EXPECT_EQ(rdp::deleteAllTexts("CPCL", names), (QStringList{"! U1 DEL A.GRF \r\n", "! U1 DEL C.GRF \r\n"}));
    EXPECT_EQ(rdp::deleteAllTexts("TSPL", {"A.BMP"}), QStringList{"KILL E\"A.BMP\"\r\n"});
    EXPECT_TRUE(rdp::deleteAllTexts("AUTO", names).isEmpty());
}

// Endings are compared without regard to case, language names with regard to it, so w.Gif is
// accepted but cpcl is not. The name check refuses a.pcx although the CPCL and EPL directory
// parsers do list .PCX files.
TEST(StoredImageCommands, NamesAndLanguages)
{
    for (const char *name : {"a.grf", "B.BMP", "x.png", "y.JPG", "z.jpeg", "w.Gif"})
        EXPECT_TRUE(rdp::checkImageNameIsValid(QString::fromLatin1(name))) << name;
    for (const char *name : {"a.pcx", "font.ttf", ""})
        EXPECT_FALSE(rdp::checkImageNameIsValid(QString::fromLatin1(name))) << name;
    for (const char *language : {"ZPL", "TSPL", "EPL", "CPCL"})
        EXPECT_TRUE(rdp::isGetImageSupportedStanderCommand(QString::fromLatin1(language)));
    for (const char *language : {"AUTO", "ESC", "DPL", "cpcl", ""})
        EXPECT_FALSE(rdp::isGetImageSupportedStanderCommand(QString::fromLatin1(language)));
}

// A key is sent as the character codes of two decimal digits: 5 is padded to 05 and becomes 30 35,
// 12 becomes 31 32. Of a longer number only the first two digits count, so 123 gives the same code
// as 12.
TEST(NvGraphics, CommandsAndKeyCodes)
{
    EXPECT_EQ(rdp::coverImgID(5), "30 35");
    EXPECT_EQ(rdp::coverImgID(12), "31 32");
    EXPECT_EQ(rdp::coverImgID(123), "31 32");
    EXPECT_EQ(rdp::posKeyListCommand(), "1d 28 4c 04 00 30 40 4b 43");
    EXPECT_EQ(rdp::posDeleteAllCommand(), "1d 28 4c 05 00 30 41 43 4c 52");
    EXPECT_EQ(rdp::posDeleteOneCommand(rdp::coverImgID(2)), "1d 28 4c 04 00 30 42 30 32");
    EXPECT_EQ(rdp::posPrintCommand(rdp::coverImgID(2), 0), "1b 61 30 1d 28 4c 06 00 30 45 30 32 01 01 0d 0a 1d 56 42 00");
    EXPECT_TRUE(rdp::posPrintCommand(rdp::coverImgID(7), 1).startsWith("1b 61 31 "));
    // The position byte does not simply follow the number: 0 and 1 give 30 and 31, and 5 gives 32,
    // not 35.
    EXPECT_TRUE(rdp::posPrintCommand(rdp::coverImgID(7), 5).startsWith("1b 61 32 "));
}

// An empty list and nullopt must stay apart: the first says that the printer holds no images, the
// second that the reply cannot be used.
TEST(NvGraphics, KeyListReplies)
{
    struct Case {
        promise::Reply reply;
        std::optional<QStringList> keys;
    };
    // A usable reply has code 0 and starts with 37 72 40; the keys follow, two bytes each, up to
    // the 00. So 30 31 30 32 is 01 and 02, and a lone 30 is half a key and is dropped. A wrong
    // third byte, an error code, missing data or no reply at all gives nullopt.
    const QList<Case> cases{
        {Json{{"code", 0}, {"data", "37 72 40 30 31 30 32 00"}}, QStringList{"01", "02"}},
        {Json{{"code", 0}, {"data", "37 72 40 00"}}, QStringList{}},
        {Json{{"code", 0}, {"data", "37 72 40 30 00"}}, QStringList{}},
        {Json{{"code", 0}, {"data", "37 72 41 30 31 00"}}, std::nullopt},
        {Json{{"code", -332}, {"data", "37 72 40 30 31 00"}}, std::nullopt},
        {Json{{"code", 0}}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rdp::posKeyList(c.reply), c.keys) << (c.reply ? c.reply->dump() : "none");
}

// Every test starts with one connected printer, so the calls can use printerId() straight away.
class StoredImagesOnPrinter : public printtest::PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        connectPrinter();
    }
    // The printer answers its directory request with text (as its reply bytes).
    void directoryAnswers(const QByteArray &text)
    {
        zuno_sim::ScriptRule rule;
        rule.funcname = "WriteAndReadData_Value_Key";
        // Replies carry their bytes as hexadecimal text with blanks between them, so a reply
        // starting with "Di" is passed as "44 69".
        rule.merge = nlohmann::json{{"code", 0}, {"data", QString(text.toHex(' ')).toStdString()}};
        sim.addRule(rule);
    }
};

// Follows one listing in both directions: the command goes out as hexadecimal text, and the
// scripted reply comes back through the CPCL parser, which drops the heading and README.
TEST_F(StoredImagesOnPrinter, ListingSendsTheDirectoryCommandAndReadsTheNames)
{
    directoryAnswers("Directory\r\nLOGO.PCX 2048\r\nREADME 10\r\n");
    const QStringList names = testsupport::await(rdp::assignReadImageListCommandByType("CPCL", printerId()));
    EXPECT_EQ(names, QStringList{"LOGO.PCX"});
    const auto requests = sim.requests("WriteAndReadData_Value_Key");
    // The request is read by index below, so there has to be exactly one.
    ASSERT_EQ(requests.size(), 1u);
    const Json params = requests[0].json()["params"];
    EXPECT_EQ(params["data"], promise::strToHexStr("! U1 DIR\r\n", "utf-8").toStdString());
    EXPECT_EQ(params["type"], "value");
    EXPECT_EQ(params["clearbuffer"], 1);
}

// Listing, deleting and printing each check the language for themselves, so all three are called.
// None may fall back to another language's commands.
TEST_F(StoredImagesOnPrinter, AnOtherLanguageListsNothingAndSendsNothing)
{
    EXPECT_TRUE(testsupport::await(rdp::assignReadImageListCommandByType("AUTO", printerId())).isEmpty());
    testsupport::await(rdp::deleteAllImageCommandByType("AUTO", printerId(), {"A.BMP"}));
    testsupport::await(rdp::assignPrintImageCommandByType("AUTO", printerId(), "A.BMP"));
    EXPECT_EQ(sim.requestCount(), 0u);
}

// The caller gets an empty list and no exception, so a silent printer cannot be told here from one
// without images.
TEST_F(StoredImagesOnPrinter, ANoReplyDirectoryIsAnEmptyList)
{
    zuno_sim::ScriptRule rule;
    rule.funcname = "WriteAndReadData_Value_Key";
    rule.drop = true;
    sim.addRule(rule);
    EXPECT_TRUE(testsupport::await(rdp::assignReadImageListCommandByType("ZPL", printerId())).isEmpty());
}

// Two CPCL deletes and one TSPL print make three writes. The printed bytes are compared as a
// whole, which also proves that A is deleted before B.
TEST_F(StoredImagesOnPrinter, DeletesGoOneByOneInListOrderAndPrintsReachThePrinter)
{
    testsupport::await(rdp::deleteAllImageCommandByType("CPCL", printerId(), {"A.PCX", "B.PCX"}));
    testsupport::await(rdp::assignPrintImageCommandByType("TSPL", printerId(), "A.BMP"));
    EXPECT_EQ(sim.requests("WriteData").size(), 3u);
    EXPECT_EQ(printedBytes(), QByteArray("! U1 DEL A.PCX \r\n! U1 DEL B.PCX \r\n"
                                         "SIZE 100mm,80mm\r\nDIRECTION 1,0\r\nCLS\r\nPUTBMP 0,0,\"A.BMP\"\r\nPRINT 1,1\r\n"));
}

// The encoding is not an argument of these calls: it is remembered from the last text test and
// shared by all of them, so a name outside ASCII is sent in whatever that test chose.
TEST_F(StoredImagesOnPrinter, NamesAreEncodedAsTheLastTextTest)
{
    // Until a text test chose UTF-8 the printer gets GBK bytes.
    ASSERT_EQ(print_text_test::currentCharCodeType(), "gbk");
    testsupport::await(rdp::deleteSpecifyImageCommandByType("CPCL", printerId(), QStringLiteral("标志.PCX")));
    // The two characters of the name take two bytes each in GBK, b1 ea and d6 be; in UTF-8 they
    // would take three each.
    EXPECT_EQ(printedBytes(), QByteArray("! U1 DEL \xb1\xea\xd6\xbe.PCX \r\n"));
}

} // namespace
