// The printer storage manager: kinds from the model's file groups, listing in the maker's
// language (with its retries), in the printer's language and as ESC/POS NV graphics, printing
// and deleting stored files, the auto template label mode and the font test print.
#include "storage_fixture.h"

#include "device_tools/admin_tools/read_del_print_image.h"
#include "device_tools/print_text/print_text_test.h"

#include "core/tool/command/custom_instruction.h"
#include "core/tool/error_code.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/temp_list.h"

#include <QListWidget>

namespace {

using namespace storagetest;

// Builds a stored value as the simulated printer returns it: the characters and then a closing
// zero byte, so "t1.lab" becomes seven bytes.
zuno_sim::Bytes bytesOf(const std::string &text, bool zeroEnd = true)
{
    zuno_sim::Bytes bytes(text.begin(), text.end());
    if (zeroEnd)
        bytes.push_back(0);
    return bytes;
}

class StorageManagerTest : public StorageTest {};

// A group that is switched off and a group that is absent count the same: the template group is
// disabled, the auto template group is not given at all, and both of their boxes are hidden.
TEST_F(StorageManagerTest, KindsAndBoxesFollowTheFileGroups)
{
    useFiles(Json{{"ImageDownloadParam", enabled()},
                  {"TemplateDownloadParam", Json{{"IsEnable", false}}},
                  {"VectorParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    QStringList values;
    for (const auto &kind : manager().kindList())
        values.append(kind.value);
    // The kinds carry the Chinese values the panel selects by, while the list boxes are found by
    // the printer's list names such as bitmaps.
    EXPECT_EQ(values, (QStringList{"图片", "字体下载"}));
    EXPECT_EQ(panel->fileTypeSelect()->params().items.size(), 2);
    EXPECT_FALSE(panel->listBox("bitmaps")->isHidden());
    EXPECT_TRUE(panel->listBox("labels")->isHidden());
    EXPECT_TRUE(panel->listBox("autoform")->isHidden());
    EXPECT_FALSE(panel->fontBox()->isHidden());
}

// Lists and font test belong to one single printer. With two connected there is no telling which
// one is meant, so both actions end quietly, without even the message about a missing font.
TEST_F(StorageManagerTest, WithTwoPrintersTheBoxesAreHiddenAndTheFontTestDoesNothing)
{
    useFiles(Json{{"ImageDownloadParam", enabled()}, {"VectorParam", enabled()}});
    connectAll({printer(zpl, "a", 1), printer(zpl, "b", 2)});
    open();
    EXPECT_TRUE(panel->listsRow()->isHidden());
    EXPECT_TRUE(panel->fontBox()->isHidden());
    // The actions are called directly, past the hidden boxes, because the manager itself has to
    // refuse them.
    testsupport::await(manager()._getListAll("bitmaps"));
    testsupport::await(manager().testTextPrint());
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

// All kinds share one request path and differ in how the reply is split and filtered. Each case
// stores a reply, lists it and compares the manager's names with the rows of the list box.
TEST_F(StorageManagerTest, TheMakersListingByKind)
{
    struct Case {
        std::string listName;
        zuno_sim::Bytes stored;
        QStringList names;
    };
    // Only images are filtered by name: b.txt goes because of its ending, and 标.bmp goes although
    // its ending is that of an image. A blank reply gives no names. A reply of just the zero byte
    // is one empty name for fonts but no name for labels.
    const QList<Case> cases{
        {"bitmaps", bytesOf("a.bmp,b.txt,c.PNG,标.bmp"), {"a.bmp", "c.PNG"}},
        {"labels", bytesOf("t1.lab,t2.lab"), {"t1.lab", "t2.lab"}},
        {"autoform", bytesOf(" "), {}},
        {"fonts", zuno_sim::Bytes{0}, {""}},
        {"labels", zuno_sim::Bytes{0}, {}},
    };
    useFiles(Json{{"ImageDownloadParam", enabled()}, {"TemplateDownloadParam", enabled()},
                  {"AutoTemplateDownloadParam", enabled()}, {"VectorParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    for (const Case &c : cases) {
        sim.setValue("p", c.listName, c.stored);
        const QString listName = QString::fromStdString(c.listName);
        // A row is selected first so that the check for -1 below proves that the listing dropped
        // the selection; without this it could have been -1 all along.
        manager().select(listName, 0);
        testsupport::await(manager()._getListAll(listName));
        EXPECT_EQ(manager().list(listName), c.names) << c.listName;
        EXPECT_EQ(manager().selectedIndex(listName), -1) << c.listName;
        EXPECT_EQ(panel->listBox(listName)->list()->count(), c.names.size()) << c.listName;
        EXPECT_FALSE(ToastService::loadingShown());
    }
    // Each listing first empties what the printer had pending, then asks with getval.
    const auto reads = sim.requests("ReadDataExist");
    // One clearing read per listing, also for the replies that turn out empty.
    ASSERT_EQ(reads.size(), std::size_t(cases.size()));
    EXPECT_EQ(reads[0].json()["params"]["trytime"], 1);
    EXPECT_EQ(sent("WriteAndReadData_Value_Key").front(), custom_instruction::getVal("bitmaps").toStdString());
}

// Code -6 means here that the printer is asked again. The first half shows a recovery within the
// allowed tries, the second half what is left when the tries run out.
TEST_F(StorageManagerTest, ANotReadyPrinterIsAskedAgainFiveTimesAtMost)
{
    useFiles(Json{{"TemplateDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    sim.setValue("p", "labels", bytesOf("t1.lab"));
    open();

    // The rule spoils the first two requests and is then used up, so the third one gets the stored
    // value: three requests in all.
    zuno_sim::ScriptRule twice;
    twice.funcname = "WriteAndReadData_Value_Key";
    twice.times = 2;
    twice.code = -6;
    const int rule = sim.addRule(twice);
    testsupport::await(manager()._getListAll("labels"));
    EXPECT_EQ(manager().list("labels"), QStringList{"t1.lab"});
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 3u);
    sim.removeRule(rule);

    // The count starts afresh, so the six requests below belong to the second listing alone: the
    // first try and five repeats.
    sim.clearRecords();
    zuno_sim::ScriptRule always;
    always.funcname = "WriteAndReadData_Value_Key";
    always.code = -6;
    sim.addRule(always);
    testsupport::await(manager()._getListAll("labels"));
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 6u);
    // A listing that fails with a code empties the list, although t1.lab was in it before. This
    // differs from a printer that gives no reply, which leaves the list as it was.
    EXPECT_TRUE(manager().list("labels").isEmpty());
    // The message comes once, after the last try, and not for each failed one.
    EXPECT_EQ(ToastService::toasts(), QStringList{error_text::errorCode(-6)});
    EXPECT_FALSE(ToastService::loadingShown());
}

// A dropped request yields no reply at all, not even an error code. The first listing fills the
// list, so that keeping it can be told from never having had it.
TEST_F(StorageManagerTest, NoReplyKeepsTheList)
{
    useFiles(Json{{"TemplateDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    sim.setValue("p", "labels", bytesOf("t1.lab"));
    open();
    testsupport::await(manager()._getListAll("labels"));
    zuno_sim::ScriptRule drop;
    drop.funcname = "WriteAndReadData_Value_Key";
    drop.drop = true;
    sim.addRule(drop);
    testsupport::await(manager()._getListAll("labels"));
    EXPECT_EQ(manager().list("labels"), QStringList{"t1.lab"});
    EXPECT_FALSE(ToastService::loadingShown());
}

// Images and templates take different paths on the same printer: images use the CPCL commands,
// templates the maker's getval. The test walks through listing, printing and deleting of images
// and then lists the templates.
TEST_F(StorageManagerTest, CpclPrintersListImagesInTheirLanguageAndKeepTheSelection)
{
    // FunctionType 9 is one of the values that mark ESC/POS images. The instruction set has to be
    // ESC as well, so with CPCL the check gives false and the image position choice stays hidden.
    useFiles(Json{{"ImageDownloadParam", enabled({{"FunctionType", 9}})}, {"TemplateDownloadParam", enabled()}});
    connectAll({printer(cpcl)});
    sim.setValue("p", "labels", bytesOf("t1.lab"));
    open();
    ASSERT_EQ(tools->state().instructionSet, "CPCL");
    // ESC/POS by its FunctionType, but a label printer never gets ESC/POS image commands.
    EXPECT_FALSE(manager().checkPrintIsPos("bitmaps"));
    EXPECT_TRUE(panel->imgPositionSelect()->isHidden());

    // The scripted directory reply serves one request only. The later listing of the labels uses
    // the same request name and must get the stored value instead.
    zuno_sim::ScriptRule dir;
    dir.funcname = "WriteAndReadData_Value_Key";
    dir.times = 1;
    dir.merge = nlohmann::json{{"code", 0}, {"data", hexOf("LOGO.PCX 2048\r\nREADME 10\r\nB.BMP 5\r\n")}};
    sim.addRule(dir);
    manager().select("bitmaps", 1);
    testsupport::await(manager()._getListAll("bitmaps"));
    // README has no image ending and is left out, so B.BMP moves up to row 1.
    EXPECT_EQ(manager().list("bitmaps"), (QStringList{"LOGO.PCX", "B.BMP"}));
    // The listing in the printer's language leaves the selected row alone, unlike the maker's
    // listing, which sets it to -1. Row 1 is B.BMP, the name the print and delete commands below
    // carry.
    EXPECT_EQ(manager().selectedIndex("bitmaps"), 1);
    EXPECT_EQ(sent("WriteAndReadData_Value_Key"),
              std::vector<std::string>{promise::strToHexStr("! U1 DIR\r\n", "utf-8").toStdString()});

    // Printing and deleting the selected image speak CPCL too.
    testsupport::await(manager()._printSelect("bitmaps"));
    testsupport::await(manager()._deleteSelect("bitmaps"));
    // The PCX command is used for the stored image whatever its ending, here .BMP. Both writes go
    // out as hexadecimal text, in the order of the calls.
    EXPECT_EQ(sent("WriteData"),
              (std::vector<std::string>{hexOf("! 0 200 200 559 1\r\nPW 799\r\nPCX 10 10 !<B.BMP \r\nFORM\r\nPRINT\r\n"),
                                        hexOf("! U1 DEL B.BMP \r\n")}));
    // Templates still use the maker's getval.
    sim.clearRecords();
    testsupport::await(manager()._getListAll("labels"));
    EXPECT_EQ(sent("WriteAndReadData_Value_Key"),
              std::vector<std::string>{custom_instruction::getVal("labels").toStdString()});
    EXPECT_EQ(manager().list("labels"), QStringList{"t1.lab"});
}

// No listing has been made, so the list is empty and nothing is selected. Each action checks that
// before it builds a command and gives its own message.
TEST_F(StorageManagerTest, CpclDeleteAllOfAnEmptyListSendsNothing)
{
    useFiles(Json{{"ImageDownloadParam", enabled()}});
    connectAll({printer(cpcl)});
    open();
    testsupport::await(manager()._deleteAll("bitmaps"));
    testsupport::await(manager()._printSelect("bitmaps"));
    EXPECT_EQ(ToastService::toasts(), (QStringList{tr("ImageListIsNull"), tr("noFileSelect")}));
    EXPECT_EQ(sim.requestCount(), 0u);
}

// With the ESC instruction set and FunctionType 9 the images are addressed by two-character keys
// instead of file names. The stored keys of the simulated printer are what the list shows.
TEST_F(StorageManagerTest, EscPosImagesAreNvGraphics)
{
    useFiles(Json{{"ImageDownloadParam", enabled({{"FunctionType", 9}})}});
    zuno_sim::DeviceSpec spec = printer(esc);
    spec.escposName = "POS-80";
    spec.nvGraphics = {"01", "02"};
    connectAll({spec});
    open();
    ASSERT_EQ(tools->state().instructionSet, "ESC");
    // The check takes the Chinese kind value as well as the list name bitmaps used in the other
    // tests.
    EXPECT_TRUE(manager().checkPrintIsPos("图片"));
    manager().setChosenKind("图片");
    EXPECT_FALSE(panel->imgPositionSelect()->isHidden());

    testsupport::await(manager()._getListAll("bitmaps"));
    EXPECT_EQ(manager().list("bitmaps"), (QStringList{"01", "02"}));
    // The two bytes after 1d 28 4c are the count of the bytes that follow, low byte first: 04 00
    // for 30 40 4b 43. Whoever changes the parameters has to change the count with them.
    EXPECT_EQ(sent("WriteAndReadDataExist"), std::vector<std::string>{"1d 28 4c 04 00 30 40 4b 43"});

    // Row 1 is key 02, sent as the character codes 30 32. Position 1 becomes 31 in the leading 1b
    // 61 command.
    manager().select("bitmaps", 1);
    manager().setImgPositionType(1);
    sim.clearRecords();
    testsupport::await(manager()._printSelect("bitmaps"));
    testsupport::await(manager()._deleteAll("bitmaps"));
    // The print command sets the alignment, prints the key, ends the line and then cuts. Its count
    // 06 00 covers 30 45, the two key bytes and 01 01; the delete-all count 05 00 covers the five
    // bytes after it.
    EXPECT_EQ(sent("WriteData"),
              (std::vector<std::string>{"1b 61 31 1d 28 4c 06 00 30 45 30 32 01 01 0d 0a 1d 56 42 00",
                                        "1d 28 4c 05 00 30 41 43 4c 52"}));
    // The key list is read again after the delete.
    EXPECT_EQ(sent("WriteAndReadDataExist").size(), 1u);
    EXPECT_TRUE(manager().list("bitmaps").isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
}

// FunctionType 10 counts as ESC/POS just as 9 does. After the delete the list is what the printer
// reports, so the key vanishes because the printer no longer has it.
TEST_F(StorageManagerTest, DeletingOneEscPosImageReadsTheKeysAgain)
{
    useFiles(Json{{"ImageDownloadParam", enabled({{"FunctionType", 10}})}});
    zuno_sim::DeviceSpec spec = printer(esc);
    spec.escposName = "POS-80";
    spec.nvGraphics = {"01", "02", "12"};
    connectAll({spec});
    open();
    ASSERT_EQ(tools->state().instructionSet, "ESC");
    testsupport::await(manager()._getListAll("bitmaps"));
    // Row 2 holds key 12, which is sent as 31 32, the codes of its two digits.
    manager().select("bitmaps", 2);
    testsupport::await(manager()._deleteSelect("bitmaps"));
    EXPECT_EQ(sent("WriteData").back(), "1d 28 4c 04 00 30 42 31 32");
    EXPECT_EQ(manager().list("bitmaps"), (QStringList{"01", "02"}));
}

// A key may be listed and still be unusable: the command needs its number, and A1 has none.
// Deleting and printing then stop before anything is sent, so no other image can be hit by a wrong
// code.
TEST_F(StorageManagerTest, AnEscPosKeyThatIsNoNumberSendsNothing)
{
    useFiles(Json{{"ImageDownloadParam", enabled({{"FunctionType", 10}})}});
    zuno_sim::DeviceSpec spec = printer(esc);
    spec.escposName = "POS-80";
    spec.nvGraphics = {"A1"};
    connectAll({spec});
    open();
    testsupport::await(manager()._getListAll("bitmaps"));
    ASSERT_EQ(manager().list("bitmaps"), QStringList{"A1"});
    manager().select("bitmaps", 0);
    // The listing above has made requests of its own; without this the count of zero below could
    // not hold.
    sim.clearRecords();
    testsupport::await(manager()._deleteSelect("bitmaps"));
    testsupport::await(manager()._printSelect("bitmaps"));
    EXPECT_EQ(sim.requestCount(), 0u);
}

// Templates and fonts share the maker's commands but update their lists differently after a
// delete, which the request counts below tell apart.
TEST_F(StorageManagerTest, MakersDeleteAndPrint)
{
    useFiles(Json{{"TemplateDownloadParam", enabled()}, {"VectorParam", enabled()}});
    connectAll({printer(zpl)});
    sim.setValue("p", "labels", bytesOf("t1.lab,t2.lab"));
    sim.setValue("p", "fonts", bytesOf("f1.ttf,f2.ttf"));
    open();
    testsupport::await(manager()._getListAll("labels"));
    testsupport::await(manager()._getListAll("fonts"));

    // Nothing selected.
    ToastService::clearRecord();
    // All request counts further down start from here, after the two listings.
    sim.clearRecords();
    testsupport::await(manager()._printSelect("labels"));
    testsupport::await(manager()._deleteSelect("fonts"));
    EXPECT_EQ(ToastService::toasts(), (QStringList{tr("noFileSelect"), tr("noFileSelect")}));
    EXPECT_EQ(sim.requestCount(), 0u);

    // Row 1 of the labels is t2.lab and is both printed and deleted. Printing leaves the selection
    // in place, or the delete that follows would find nothing selected.
    manager().select("labels", 1);
    testsupport::await(manager()._printSelect("labels"));
    testsupport::await(manager()._deleteSelect("labels"));
    manager().select("fonts", 0);
    testsupport::await(manager()._deleteSelect("fonts"));
    EXPECT_EQ(sim.actions("p"), (std::vector<std::string>{"print labels t2.lab", "delete labels t2.lab", "delete fonts f1.ttf"}));
    // The font list loses the name at once; the templates are listed again.
    EXPECT_EQ(manager().list("fonts"), QStringList{"f2.ttf"});
    // The one list request is the new listing of the templates. Deleting the font adds none, since
    // its name is just taken out of the list in memory.
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 1u);
    EXPECT_EQ(sim.requests("WriteAndReadDataEOF").size(), 2u);

    // Only f2.ttf is left, so deleting all fonts ends with a delete command that names this file.
    testsupport::await(manager()._deleteAll("fonts"));
    EXPECT_TRUE(manager().list("fonts").isEmpty());
    EXPECT_EQ(sim.actions("p").back(), "delete fonts f2.ttf");
    EXPECT_FALSE(ToastService::loadingShown());
}

// The printer has to match exactly one row. Two equal rows are treated like none: the listing
// gives up before its first request and does not choose between them.
TEST_F(StorageManagerTest, APrinterWithoutItsRowIsNotAddressed)
{
    useFiles(Json{{"TemplateDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    HttpApi::printerAllList.append(HttpApi::printerAllList.first()); // the row twice
    testsupport::await(manager()._getListAll("labels"));
    EXPECT_EQ(sim.requestCount(), 0u);
}

// auto_label_cmd decides how the mode is written. Each round opens a fresh printer whose key 436
// holds the starting mode, waits until that mode has been read, toggles it once and compares the
// command, the state and the button.
TEST_F(StorageManagerTest, AutoLabelModeIsReadAtStartAndToggled)
{
    struct Case {
        int form;
        zuno_sim::Bytes mode;
        bool followUps;
        std::string command;
        bool flips;
    };
    // Form 1 sends binary: 01 b4 is key 436, high byte first, and the last byte is the new mode,
    // 00 when it was on and 01 when it was off. Forms 0 and 2 send the autoform_switch text
    // instead. With form 2 the command goes out but the remembered mode stays as it was, hence the
    // false in the last column.
    const QList<Case> cases{
        {1, {0x01}, true, "1b 1c 26 20 56 31 20 73 65 74 6b 65 79 0d 0a 01 b4 01 01 00", true},
        {1, {0x00}, false, "1b 1c 26 20 56 31 20 73 65 74 6b 65 79 0d 0a 01 b4 01 01 01", true},
        {0, {0x01}, false, custom_instruction::setVal("autoform_switch", "off").toStdString(), true},
        {2, {0x00}, false, custom_instruction::setVal("autoform_switch", "on").toStdString(), false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Every round gets a device name of its own, p0 to p3, so nothing left over from an
        // earlier device can answer for it.
        const std::string simId = "p" + std::to_string(round++);
        resetState();
        rows.clear();
        sim.clearRecords();
        useFiles(Json{{"AutoTemplateDownloadParam",
                       enabled({{"auto_label_cmd", c.form}, {"save_param_zone", c.followUps}, {"reset_printer", c.followUps}})}});
        zuno_sim::DeviceSpec spec = printer(zpl, simId);
        spec.keys[436] = c.mode;
        connectAll({spec});
        open();
        const bool on = c.mode == zuno_sim::Bytes{0x01};
        // The mode arrives some time after the panel has opened, so it has to be waited for;
        // toggling earlier could start from the wrong mode.
        ASSERT_TRUE(testsupport::waitUntil([&] { return tools->state().autoLabelMode == on; }));
        auto *toggle = panel->findChild<InsButton *>("autoLabelToggle");
        // The button names what a click will do, not the present state: while the mode is on it
        // offers to close it.
        EXPECT_EQ(toggle->params().title, on ? "closeAutoLabelMode" : "autoLabelMode");

        sim.clearRecords();
        testsupport::await(manager()._autoLabel());
        std::vector<std::string> expected{c.command};
        // The follow-ups are separate writes and their order counts: the parameters are saved
        // before the printer is reset.
        if (c.followUps) {
            expected.push_back(custom_instruction::doCommand("save_param_zone").toStdString());
            expected.push_back(custom_instruction::doCommand("reset_printer").toStdString());
        }
        EXPECT_EQ(sent("WriteData"), expected);
        EXPECT_EQ(tools->state().autoLabelMode, c.flips ? !on : on);
        EXPECT_EQ(toggle->params().title, tools->state().autoLabelMode ? "closeAutoLabelMode" : "autoLabelMode");
        panel.reset();
        tools.reset();
    }
}

// An empty prefix and no prefix are different results. Head 1 gives an empty text, so the font
// name goes out bare; nullopt leaves the choice to the print job, which for CPCL means its default
// E_.
TEST_F(StorageManagerTest, FontPrefixes)
{
    struct Case {
        Json head;
        QString language;
        std::optional<QString> prefix;
    };
    // Heads 1 to 5 stand for an empty prefix, E_, E:, R_ and R:, and a number written as text
    // counts too, as "5" shows. A missing head, 6, a text that is no number and the AUTO language
    // all give nullopt.
    const QList<Case> cases{
        {3, "CPCL", QString("E:")},  {1, "CPCL", QString("")},  {2, "ZPL", QString("E_")},
        {"5", "TSPL", QString("R:")}, {4, "CPCL", QString("R_")}, {Json(), "CPCL", std::nullopt},
        {3, "AUTO", std::nullopt},    {6, "CPCL", std::nullopt},  {"x", "CPCL", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrinterStorageManager::fontPrefix(c.head, c.language), c.prefix) << c.head.dump();
}

// The inputs are checked in a fixed order, font, then text, then character set. The test supplies
// one more before each call, so the three messages appear one after the other.
TEST_F(StorageManagerTest, FontTestPrint)
{
    useFiles(Json{{"VectorParam", enabled({{"PreFontHead", 3}})}});
    connectAll({printer(cpcl)});
    sim.setValue("p", "fonts", bytesOf("E:ARIAL.TTF"));
    open();

    // Each missing input has its own message and sends nothing.
    testsupport::await(manager().testTextPrint());
    testsupport::await(manager()._getListAll("fonts"));
    manager().select("fonts", 0);
    testsupport::await(manager().testTextPrint());
    manager().setCurrentTestText("Hi");
    testsupport::await(manager().testTextPrint());
    EXPECT_EQ(ToastService::toasts(), (QStringList{tr("noFontSelect"), tr("enterTextTip"), tr("noCharacterSelect")}));
    // Only WriteData is counted, because listing the fonts has made requests of another kind.
    EXPECT_TRUE(sim.requests("WriteData").empty());

    // This is the last input that was missing. It picks the encoding of the job and is what
    // currentCharCodeType() returns afterwards.
    manager().setFontCharset("uft-8");
    testsupport::await(manager().testTextPrint());
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 1u); // the batch was reconnected
    // PreFontHead 3 stands for the prefix E:, so the job is built with E: and not with the CPCL
    // default E_.
    EXPECT_EQ(printedBytes(), print_text_test::printTextTestByCPCL("Hi", true, "E:ARIAL.TTF", "E:").toUtf8());
    EXPECT_EQ(print_text_test::currentCharCodeType(), "uft-8");
    EXPECT_FALSE(ToastService::loadingShown());
}

// The font test pauses at its reconnect, and the list may change in that time. The row chosen
// before the pause therefore proves nothing afterwards: the font has to be looked up again and be
// the same one.
TEST_F(StorageManagerTest, TheFontTestSendsNothingWhenItsFontWentAwayDuringTheReconnect)
{
    useFiles(Json{{"VectorParam", enabled()}});
    connectAll({printer(cpcl)});
    open();
    manager().setCurrentTestText("Hi");
    manager().setFontCharset("uft-8");
    // The selected font is deleted while the font test waits for its reconnect: another font
    // takes its row (first) or its row is gone (last).
    for (const int selected : {0, 1}) {
        // The delete in the first round takes a font away, so both fonts are stored and listed
        // anew for the second.
        sim.setValue("p", "fonts", bytesOf("f1.ttf,f2.ttf"));
        testsupport::await(manager()._getListAll("fonts"));
        manager().select("fonts", selected);
        ToastService::clearRecord();
        sim.clearRecords();
        // Holding back the reply to PrinterOpen keeps the font test waiting at exactly the point
        // where the delete has to happen.
        zuno_sim::ScriptRule hold;
        hold.funcname = "PrinterOpen";
        hold.hold = true;
        const int rule = sim.addRule(hold);
        // The task is started but not awaited yet; awaiting it here would never end, as its reply
        // is released further down.
        QCoro::Task<void> print = manager().testTextPrint();
        // The delete may start only once the reconnect has been asked for. Any earlier and the
        // font test might see the missing font in its first check, which is not the case under
        // test.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !sim.requests("PrinterOpen").empty(); }));
        testsupport::await(manager()._deleteSelect("fonts"));
        sim.release(rule);
        sim.removeRule(rule);
        testsupport::await(std::move(print));
        // With row 0 deleted, f2.ttf moves into it and the row is still valid, so a check of the
        // row number alone would print the wrong font. With row 1 deleted the row is gone. Both
        // end with the same message.
        EXPECT_EQ(ToastService::toasts(), QStringList{tr("noFontSelect")}) << selected;
        EXPECT_TRUE(printedBytes().isEmpty()) << selected;
        EXPECT_FALSE(ToastService::loadingShown());
    }
}

// Goes through the real buttons and the list box, to show that they are wired to the manager calls
// which the other tests make directly.
TEST_F(StorageManagerTest, TheListButtonsReachTheirActions)
{
    useFiles(Json{{"TemplateDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    sim.setValue("p", "labels", bytesOf("t1.lab,t2.lab"));
    open();
    panel->findChild<InsButton *>("getAllTem")->click();
    // A click returns before its request is answered, so the rows have to be waited for before one
    // of them can be tapped.
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->listBox("labels")->list()->count() == 2; }));
    panel->listBox("labels")->tap(1);
    EXPECT_EQ(manager().selectedIndex("labels"), 1);
    panel->findChild<InsButton *>("printSelTem")->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sim.actions("p").empty(); }));
    EXPECT_EQ(sim.actions("p"), std::vector<std::string>{"print labels t2.lab"});
}

} // namespace
