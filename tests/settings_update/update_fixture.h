#pragma once
// The update centre's tests: simulated devices opened and selected (the device fixture), the
// shipped texts in English, the cache folder, a fake file-dialog service, and the model entry
// in use set from the test's own configuration.
#include "core/tool/app_preferences.h"
#include "support/idle.h"
#include "core/tool/config/system_config.h"
#include "core/tool/files/cache_utils.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "core/tool/toast_service.h"
#include "databases/app_database.h"
#include "orm/current_user.h"
#include "ui_kit/design_size.h"

#include "device/device_fixture.h"
#include "fake_file_dialogs.h"

#include <QApplication>
#include <QDir>

#include <memory>

namespace updatetest {

using Json = nlohmann::ordered_json;

// A printer firmware block whose diy download has every key.
inline Json printerBlock(int functionType)
{
    return {{"IsEnable", true},   {"FunctionType", functionType}, {"Update_type", 0}, {"isRestart", false},
            {"PackageLength", 1024}, {"pre_method", 1}, {"download_method", 3}, {"bin_param", "firmware"},
            {"after_cmd", ""}};
}

// An "UpdateParam" block with the printer and Wi-Fi blocks given.
inline Json updateBlock(Json printer, Json wifi = {{"IsEnable", false}})
{
    return {{"IsEnable", true}, {"FunctionType", 1}, {"PrinterUpdateParam", std::move(printer)},
            {"WiFiUpdateParam", std::move(wifi)}};
}

class UpdateTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        CacheUtils::init();
        dialogs = std::make_shared<testsupport::FakeFileDialogs>();
        file::setFileDialogs(dialogs);
        loginToStore();
        orm::UserUpdateInput name;
        name.userName = orm::setText(QStringLiteral("technician"));
        orm::setCurrentUser(testsupport::await(orm::DataBaseInfo::prisma()->user().update(name, orm::UserWhereUniqueInput{1})));
        ToastService::clearRecord();
    }
    void TearDown() override
    {
        // Operation-log lines are written without being awaited: let their open and inserts end
        // before the log is closed.
        testsupport::await(GlobalDB::instance().database());
        EXPECT_TRUE(testsupport::waitIdle());
        testsupport::await(GlobalDB::instance().close());
        orm::clearCurrentUser();
        file::setFileDialogs(nullptr);
        system_config::setBatchPrinterConfig(std::nullopt);
        ToastService::clearRecord();
        DeviceTest::TearDown();
    }

    // Makes the model entry in use one with these blocks (a null block is left out).
    static void setModel(const Json &updateParam, const Json &fileParam = Json())
    {
        Json entry = {{"ModelName", "QL-203"}};
        if (!updateParam.is_null())
            entry["UpdateParam"] = updateParam;
        if (!fileParam.is_null())
            entry["FileParam"] = fileParam;
        system_config::setBatchPrinterConfig(entry);
    }

    // A file of the test's own outside the cache folder.
    QString sourceFile(const QString &name, const QByteArray &content = QByteArrayLiteral("firmware bytes"))
    {
        return programDir.write(QStringLiteral("source/") + name, content);
    }

    // The contents of the operation log's rows.
    static QStringList operationLog()
    {
        AppDatabase *db = testsupport::await(GlobalDB::instance().database());
        QStringList contents;
        for (const LogsEntity &row : testsupport::await(db->logsDao().findAll()))
            contents << row.content;
        return contents;
    }

    static bool toasted(const char *key) { return ToastService::toasts().contains(translate(QString::fromLatin1(key))); }

    // The downloads the simulated devices accepted (load steps included).
    std::vector<zuno_sim::Download> downloads(const std::string &simId) const { return sim.downloads(simId); }

    // A shown top-level window to hold the page.
    QWidget *window()
    {
        if (!_window) {
            _window = std::make_unique<QWidget>();
            _window->resize(1400, 900);
            _window->show();
        }
        return _window.get();
    }

    std::shared_ptr<testsupport::FakeFileDialogs> dialogs;

private:
    std::unique_ptr<QWidget> _window;
};

} // namespace updatetest
