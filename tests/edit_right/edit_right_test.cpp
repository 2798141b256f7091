// The right to change device settings, checked in every action that sends a change or a
// command to the printers, against the account as the store holds it when the action starts:
// another copy of the program may have taken it away while the page was open. Without it the
// action sends nothing, says "noPermission" and leaves no overlay; with it the action arrives.
#include "device_tools/admin_tools/printer_storage_panel.h"
#include "device_tools/admin_tools/stored_file_download.h"
#include "device_tools/admin_tools/tools_state.h"
#include "device_tools/function_test/function_test.h"
#include "device_tools/function_test/print_text_test_page.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "system_setting/wifi_cert/wifi_secret_certificate.h"

#include "ui_kit/ins_button.h"
#include "ui_kit/select_widget.h"

#include "form/form_fixture.h"
#include "settings_update/update_fixture.h"
#include "support/idle.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using updatetest::printerBlock;
using updatetest::updateBlock;

// Runs a table of page actions twice, once with the edit right in the store and once without, and
// compares what reached the simulated printer. A table entry pairs a run step, which connects the
// printer, prepares the page and sends, with an arrived step, which asks the simulator for the
// outcome. The fixture holds the tool pages and the window until TearDown(), so they outlive the
// run step. The parameterized test changes the stored right before the run, so in the refused half
// the logged-in user and the store disagree.
class EditRight;

// One action of the settings and tool pages: run() sets it up and runs it to its end;
// arrived() tells whether the printer got what it sends.
struct Action {
    const char *name;
    // Takes the fixture as an argument because the table is shared by the tests, while a fixture
    // lives for one test.
    std::function<void(EditRight &)> run;
    // Must be false until the action itself sends. Traffic from a set-up step would look like an
    // arrival, so some runs clear the simulator's records just before the send.
    std::function<bool(EditRight &)> arrived;
};

// The table is public because the suite's instantiation reads it from outside the class; helpers
// and page objects stay protected.
class EditRight : public updatetest::UpdateTest, protected formtest::FormHolder {
public:
    // The actions, in a member so that their steps reach the fixture's parts.
    static const std::vector<Action> &actions();

protected:
    void TearDown() override
    {
        // The panel was built on the tools state, so it goes before that state.
        panel.reset();
        tools.reset();
        page.reset();
        formtest::closeDialogs();
        // Work still under way may use what the base fixture takes down, so it has to end first.
        EXPECT_TRUE(testsupport::waitIdle());
        UpdateTest::TearDown();
    }

    // Printer "p" (row 1), connected and selected, with the given command set (key 156).
    zuno_sim::DeviceSpec printer(std::uint8_t commandSet)
    {
        zuno_sim::DeviceSpec spec = usbDevice("p", 1);
        spec.keys[156] = {commandSet};
        spec.actions = {"delete", "print"};
        // A restart takes one millisecond here, so an action that restarts the printer does not
        // hold up the test.
        spec.restartTime = std::chrono::milliseconds(1);
        return spec;
    }
    // Kept apart from printer() so that an action can still change the spec, such as its fonts or
    // graphics, before the printer connects.
    void connectPrinter(zuno_sim::DeviceSpec spec) { connectAll({std::move(spec)}); }

    // The model in use: the command-set entry and these blocks.
    static void useModel(Json blocks)
    {
        Json entry = Json{{"ModelName", "QL-203"},
                          {"BasicSettingConfig",
                           {{"IsEnable", true},
                            {"BasicSettingList", Json::array({commandSetEntry()})}}}};
        // The merge is by top-level key: a block named BasicSettingConfig would replace the
        // command-set entry as a whole. The blocks must be a JSON object, and an empty one adds
        // nothing.
        entry.update(blocks);
        system_config::setBatchPrinterConfig(entry);
    }

    // The command set of the shipped models: key 156, one unsigned byte.
    static Json commandSetEntry()
    {
        // The array's size before each insertion numbers the entry: ZPL gets HashValue "0" and
        // ShowOrder 1, CPCL "1" and 2, ESC "2" and 3, up to AUTO with "5" and 6. These values are
        // what printer() takes, so printer(2) is an ESC printer. Reordering the names changes the
        // meaning of those calls.
        Json hashes = Json::array();
        for (const char *name : {"ZPL", "CPCL", "ESC", "TSPL", "EPL", "AUTO"})
            hashes.push_back(
                Json{{"HashName", name}, {"HashValue", std::to_string(hashes.size())}, {"ShowOrder", hashes.size() + 1}});
        return Json{{"ParamName", "指令集"}, {"FunctionType", 1},   {"KeyID", 156},          {"KeyType", 102},
                    {"KeyLength", 1},        {"KeyScalerType", 0}, {"KeyScalerParam", 0}, {"ValID", ""},
                    {"KeyEncode", "utf-8"}, {"HashList", hashes}};
    }

    // The admin tools page state and its file panel, after the start-up read of the command set.
    PrinterStorageManager &storage()
    {
        // The model and the connected printer have to be in place before this call, since the
        // start-up read depends on them. The returned manager belongs to the panel and is valid
        // until TearDown() frees it.
        tools = std::make_unique<ToolsState>();
        // The panel is attached before initState(), so it is already there when the start-up read
        // changes the state.
        panel.reset(printer_storage::_buildFileManage(tools.get()));
        tools->initState();
        // initState() returns before the command set is known. The first wait is for a value to
        // appear, the second for the rest of the start-up work.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !tools->state().instructionSet.isEmpty(); }));
        EXPECT_TRUE(testsupport::waitIdle());
        return *panel->manager();
    }

    // The file panel of an ESC/POS printer holding these NV graphics, listed.
    PrinterStorageManager &escPosImages(std::vector<std::string> names)
    {
        useModel({{"FileParam", {{"ImageDownloadParam", {{"IsEnable", true}, {"FunctionType", 9}}}}}});
        zuno_sim::DeviceSpec spec = printer(2);
        spec.escposName = "POS-80";
        spec.nvGraphics = std::move(names);
        connectPrinter(spec);
        PrinterStorageManager &m = storage();
        // Selection goes by position in the list, so the list has to be filled before an action
        // can select an image.
        testsupport::await(m._getListAll("bitmaps"));
        return m;
    }

    // Pages created with this window as parent are deleted with it in TearDown(), so the actions
    // make them with a plain new and do not free them.
    QWidget *window()
    {
        // Built on first use, since only the two actions that click through a page need a shown
        // window.
        if (!page) {
            page = std::make_unique<QWidget>();
            page->resize(1000, 900);
            page->setLayout(new QVBoxLayout);
            page->show();
        }
        return page.get();
    }

    // A WriteData request counts whatever it contains, so this check suits runs whose set-up steps
    // write nothing.
    bool wrote() const { return !sim.requests("WriteData").empty(); }
    bool downloaded() const { return !sim.downloads("p").empty(); }

    // What another copy of the program set: the right as the store holds it now.
    void storeRight(qint64 editFlag) { storeEditRight(editFlag); }

    // Declared before the panel: members are destroyed in reverse order, so the panel goes first
    // even if TearDown() did not run.
    std::unique_ptr<ToolsState> tools;
    std::unique_ptr<FileManagePanel> panel;
    std::unique_ptr<QWidget> page;
};

// The function list is empty, which leaves the text print as the one enabled function of this
// model.
const Json kFunctionModel = {
    {"FunctionParam", {{"FunctionList", Json::array()}, {"PrintTestText", {{"IsEnable", true}}}}}};

const std::vector<Action> &EditRight::actions()
{
    // Built on the first call and then kept unchanged: the tests find their action by position,
    // and the suite takes its range from the size.
    static const std::vector<Action> list{
        {"settings form write",
         [](EditRight &t) {
             t.connectPrinter(t.printer(0));
             // The field is bound to key 150, where the arrival check looks: the form text "3" has
             // to end up there as the single byte 0x03.
             t.form(Json::array({formtest::baseItem("speed", "Speed", 1, 150)}));
             (*t.data)["speed"] = "3";
             // A list is required without the right too, so the refusal has to come from
             // writeData() and not from submit().
             const std::optional<FormEntryList> list = t.state->submit();
             ASSERT_TRUE(list.has_value());
             // Drops the messages of the form steps, so that the later look for "noPermission"
             // sees what the write itself says.
             ToastService::clearRecord();
             testsupport::await(t.state->writeData(*list));
         },
         [](EditRight &t) { return t.sim.key("p", 150) == zuno_sim::Bytes{0x03}; }},
        {"wifi server settings",
         [](EditRight &t) {
             t.connectPrinter(t.printer(0));
             WifiSecretCertificate page(1, std::nullopt, [] {});
             // Arrival is judged by key 161 being present at all, whatever its bytes, so the
             // printer has to start without that key.
             page.setDomain(QStringLiteral("corp.example"));
             testsupport::await(page.onServerSetup());
         },
         [](EditRight &t) { return t.sim.key("p", 161).has_value(); }},
        {"firmware download",
         [](EditRight &t) {
             t.connectPrinter(t.printer(0));
             t.setModel(updateBlock(printerBlock(1)));
             AdvancedSetBloc bloc;
             testsupport::await(bloc.fileDownLoad(t.sourceFile("f.bin"), "firmware", "bin"));
             // The bloc is a local, so its progress polls have to end before it leaves scope.
             // Without the right the wait is expected to find none running.
             EXPECT_TRUE(testsupport::waitUntil([&] { return bloc.runningPolls() == 0; }));
         },
         [](EditRight &t) { return t.downloaded(); }},
        {"web files",
         [](EditRight &t) {
             t.connectPrinter(t.printer(0));
             t.setModel(Json(), {{"WebFileDownloadParam",
                                  {{"IsEnable", true}, {"FunctionType", 1}, {"PackageLength", 128},
                                   {"pre_method", 4}, {"download_method", 6}, {"bin_param", "web"}, {"after_cmd", ""}}}});
             AdvancedSetBloc bloc;
             testsupport::await(bloc.downloadWebFilesSequentially(QStringList{t.sourceFile("index.html")}, "bin"));
             // Expected in both halves of the test: the flag marks the end of the attempt, not its
             // success.
             EXPECT_TRUE(bloc.state().webDownloadFinished);
         },
         [](EditRight &t) { return t.downloaded(); }},
        {"admin tools command",
         [](EditRight &t) {
             t.useModel(Json::object());
             t.connectPrinter(t.printer(0));
             t.storage();
             // The buffer is static and so not tied to this tools state; setting it right before
             // the send makes sure which text is used.
             ToolsState::setCommandBuffer(QStringLiteral("1b 40"));
             testsupport::await(t.tools->_sendCommand());
             EXPECT_TRUE(testsupport::waitIdle());
             // The busy mark has to be gone after a refusal as well, or the page would stay
             // locked.
             EXPECT_FALSE(t.tools->state().busy);
         },
         [](EditRight &t) { return t.wrote(); }},
        {"stored image delete",
         [](EditRight &t) {
             PrinterStorageManager &m = t.escPosImages({"01", "02"});
             ASSERT_EQ(m.list("bitmaps").size(), 2);
             // Position 1 is the second image; the size check above keeps it in range.
             m.select("bitmaps", 1);
             testsupport::await(m._deleteSelect("bitmaps"));
         },
         [](EditRight &t) { return t.wrote(); }},
        {"stored image print",
         [](EditRight &t) {
             PrinterStorageManager &m = t.escPosImages({"01"});
             m.select("bitmaps", 0);
             testsupport::await(m._printSelect("bitmaps"));
         },
         [](EditRight &t) { return t.wrote(); }},
        {"auto template label mode",
         [](EditRight &t) {
             t.useModel({{"FileParam", {{"AutoTemplateDownloadParam", {{"IsEnable", true}, {"auto_label_cmd", 1}}}}}});
             t.connectPrinter(t.printer(0));
             testsupport::await(t.storage()._autoLabel());
         },
         [](EditRight &t) { return t.wrote(); }},
        {"font test print",
         [](EditRight &t) {
             t.useModel({{"FileParam", {{"VectorParam", {{"IsEnable", true}}}}}});
             zuno_sim::DeviceSpec spec = t.printer(1);
             // A named string, because the byte range below needs begin and end from the same
             // object.
             const std::string fonts = "E:ARIAL.TTF";
             spec.values["fonts"] = zuno_sim::Bytes(fonts.begin(), fonts.end());
             t.connectPrinter(spec);
             PrinterStorageManager &m = t.storage();
             testsupport::await(m._getListAll("fonts"));
             m.select("fonts", 0);
             m.setCurrentTestText(QStringLiteral("Hi"));
             // The spelling has to match the program's own value letter for letter; the text print
             // dialog is searched for the same one.
             m.setFontCharset(QStringLiteral("uft-8"));
             // Clears what listing the fonts may have left, since arrival means that something was
             // printed.
             t.sim.clearRecords();
             testsupport::await(m.testTextPrint());
         },
         [](EditRight &t) { return !t.sim.printed("p").empty(); }},
        {"stored file download",
         [](EditRight &t) {
             t.useModel({{"FileParam", {{"VectorParam", {{"IsEnable", true}}}}}});
             t.connectPrinter(t.printer(0));
             // With the progress already at 100, the download need not wait for the simulated
             // printer to advance.
             t.sim.setProgress("p", {{702, "100"}});
             PrinterStorageManager &m = t.storage();
             m.setChosenKind(QStringLiteral("字体下载"));
             // storage() has to run before this line, because it creates the tools state that
             // takes the path.
             t.tools->mutableState().downloadFilePath = t.sourceFile("FONT.TTF", QByteArray(300, 'x'));
             testsupport::await(t.panel->download()->_downFileManage());
         },
         [](EditRight &t) { return t.downloaded(); }},
        {"function test command",
         [](EditRight &t) {
             t.connectPrinter(t.printer(0));
             // Custom_Command holds the one command text of this item; Do_Command and the language
             // list are empty.
             const Json item{{"IsEnable", true}, {"FunctionName", "feed"}, {"LanguageList", Json::array()},
                             {"FunctionType", 2}, {"Do_Command", ""}, {"Custom_Command", "1b 64 01"}};
             testsupport::await(FunctionTest::_doCommand(item));
         },
         [](EditRight &t) { return t.wrote(); }},
        {"function test text print",
         [](EditRight &t) {
             t.useModel(kFunctionModel);
             t.connectPrinter(t.printer(2));
             auto *page = new FunctionTest(t.window());
             t.window()->layout()->addWidget(page);
             page->testTextBox()->setPlainText(QStringLiteral("Hi"));
             page->sendButton()->click();
             // The click only starts the print, so the test waits for the page's count of running
             // tests to fall to zero.
             ASSERT_TRUE(testsupport::waitUntil([&] { return page->testsRunning() == 0; }));
         },
         [](EditRight &t) { return !t.sim.printed("p").empty(); }},
        {"text print test dialog",
         [](EditRight &t) {
             t.useModel(Json::object());
             t.connectPrinter(t.printer(2));
             auto *page = new PrintTextTestPage(t.window());
             t.window()->layout()->addWidget(page);
             // The language list is used below, so the page has to finish loading first.
             ASSERT_TRUE(testsupport::waitUntil([&] { return !page->state().loading; }));
             page->textBox()->setPlainText(QStringLiteral("Hi"));
             SelectWidget *language = page->languageSelect();
             const auto &items = language->params().items;
             for (qsizetype i = 0; i < items.size(); ++i) {
                 if (items[i].value.toString() == QLatin1String("uft-8")) {
                     // The popup is taken after the list has been opened, and the choice goes
                     // through it as a user's would. If no entry matches, the preset language
                     // stays.
                     ASSERT_TRUE(language->openList());
                     language->popup()->choose(int(i));
                 }
             }
             t.sim.clearRecords();
             page->sendButton()->click();
             ASSERT_TRUE(testsupport::waitUntil([&] { return page->sendsRunning() == 0; }));
         },
         [](EditRight &t) { return !t.sim.printed("p").empty(); }},
    };
    return list;
}

// The parameter is a position in the table and whether the right is stored. Entry 0 with false is
// the settings form write that must be refused.
class EditRightAction : public EditRight, public ::testing::WithParamInterface<std::tuple<std::size_t, bool>> {};

TEST_P(EditRightAction, NeedsTheRightAsTheStoreHoldsIt)
{
    const Action &action = EditRight::actions().at(std::get<0>(GetParam()));
    const bool allowed = std::get<1>(GetParam());
    // The login saw the right; another copy of the program sets it as the case needs.
    storeRight(allowed ? 1 : 0);
    // The copy in memory still grants the right in both halves. An action that asked only this
    // copy would send in the refused half and fail the test.
    ASSERT_EQ(orm::currentUser()->editFlag, 1);
    action.run(*this);
    // A failed ASSERT inside run() leaves only that lambda. Without this stop the test would go on
    // to judge a half-run action.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(testsupport::waitIdle());
    EXPECT_EQ(action.arrived(*this), allowed);
    EXPECT_FALSE(ToastService::loadingShown());
    const bool refused = ToastService::toasts().contains(translate(QStringLiteral("noPermission")));
    // Checked both ways: a refusal has to be reported, and a permitted action must not report one.
    EXPECT_EQ(refused, !allowed);
    if (!allowed) {
        // arrived() looks at one effect of the action; a refusal has to leave writes, downloads,
        // prints and stored-file actions empty alike.
        EXPECT_TRUE(sim.requests("WriteData").empty());
        EXPECT_TRUE(sim.requests("FileDownLoad").empty());
        EXPECT_TRUE(sim.printed("p").empty());
        EXPECT_TRUE(sim.actions("p").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, EditRightAction,
                         ::testing::Combine(::testing::Range<std::size_t>(0, EditRight::actions().size()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, bool>> &info) {
                             // Test names may not contain blanks, so "web files" with true becomes
                             // "web_files_withTheRight". Action names have to stay distinct after
                             // this change.
                             std::string name = EditRight::actions().at(std::get<0>(info.param)).name;
                             for (char &c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name + (std::get<1>(info.param) ? "_withTheRight" : "_withoutIt");
                         });

} // namespace
