#pragma once
// The file management panel of the admin tools page offscreen against the simulated print
// service: a model whose "FileParam" the test gives and whose command set is read from key 156,
// printers that keep stored files, the page state and the panel built as the page builds them.
#include "device_tools/admin_tools/printer_storage_panel.h"
#include "support/idle.h"

#include "core/tool/app_preferences.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "ui_kit/design_size.h"

#include "fake_file_dialogs.h"
#include "tools_print/print_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace storagetest {

using Json = nlohmann::ordered_json;

// Command-set bytes of key 156.
inline const zuno_sim::Bytes zpl{0x00};
inline const zuno_sim::Bytes cpcl{0x01};
inline const zuno_sim::Bytes esc{0x02};

class StorageTest : public printtest::PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        dialogs = std::make_shared<testsupport::FakeFileDialogs>();
        file::setFileDialogs(dialogs);
    }
    void TearDown() override
    {
        panel.reset();
        tools.reset();
        EXPECT_TRUE(testsupport::waitIdle());
        file::setFileDialogs(nullptr);
        PrintTest::TearDown();
    }

    // The model in use: the command-set entry and these file groups.
    static void useFiles(const Json &fileParam)
    {
        Json entry = Json::object();
        entry["ModelName"] = "QL-203";
        entry["BasicSettingConfig"] = Json{{"IsEnable", true}, {"BasicSettingList", Json::array({commandSetEntry()})}};
        entry["FileParam"] = fileParam;
        system_config::setBatchPrinterConfig(entry);
    }
    static Json enabled(Json extra = Json::object())
    {
        Json group = Json{{"IsEnable", true}};
        group.update(extra);
        return group;
    }

    // A printer (row `deviceId`) speaking the given command set that knows the maker's
    // "delete" and "print" actions for stored files.
    zuno_sim::DeviceSpec printer(const zuno_sim::Bytes &language, const std::string &simId = "p", qint64 deviceId = 1)
    {
        zuno_sim::DeviceSpec spec = usbDevice(simId, deviceId);
        spec.keys[156] = language;
        spec.actions = {"delete", "print"};
        return spec;
    }

    // The page state and the panel, once the start-up read of the printer language is done.
    FileManagePanel &open()
    {
        tools = std::make_unique<ToolsState>();
        panel.reset(printer_storage::_buildFileManage(tools.get()));
        tools->initState();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !tools->state().instructionSet.isEmpty(); }));
        EXPECT_TRUE(testsupport::waitIdle());
        sim.clearRecords();
        ToastService::clearRecord();
        return *panel;
    }
    PrinterStorageManager &manager() { return *panel->manager(); }

    // The data texts of the requests of one operation, in order.
    std::vector<std::string> sent(const std::string &funcname) const
    {
        std::vector<std::string> out;
        for (const auto &r : sim.requests(funcname))
            out.push_back(r.json()["params"]["data"].get<std::string>());
        return out;
    }
    static QString tr(const char *key) { return translate(QString::fromLatin1(key)); }
    static std::string hexOf(const QByteArray &bytes) { return QString(bytes.toHex(' ')).toStdString(); }

    std::shared_ptr<testsupport::FakeFileDialogs> dialogs;
    std::unique_ptr<ToolsState> tools;
    std::unique_ptr<FileManagePanel> panel;
};

} // namespace storagetest
