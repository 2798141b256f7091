// Screenshots of the settings pages as an operator sees them, at 1366 x 860, for looking at
// (not a test: it checks nothing and is not run by CTest). Each case writes
// <SHOTS_DIR>/<name>-<locale>.png for en-US and ru-RU, against the demo devices of the
// simulator and the shipped sample configuration.
//
//   SHOTS_DIR=/tmp/shots build/tests/bin/settings_shots
#include "update_fixture.h"

#include "core/tool/config/data_converter.h"
#include "system_setting/advanced_set/advanced_set.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "system_setting/port_set/port_set.h"
#include "system_setting/wifi_cert/wifi_secret_certificate.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/widget_dialog.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using updatetest::Json;

// Every case sets up devices and model once, then builds its page anew on host for each locale.
// Widgets go on host rather than on the base fixture's window(), so the page fills exactly the
// picture size.
class Shots : public updatetest::UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        programDir.copySampleConfigs();
        DataConverter::instance().resetForTesting();
        system_config::initSystemConfig();
        // Has to follow the base set-up, which sets the design size to 1920 x 1080.
        DesignSize::setWindowSize(QSize(1366, 860));
        host = std::make_unique<QWidget>();
        host->resize(1366, 860);
        host->show();
    }
    void TearDown() override
    {
        // Goes before the base tear-down, so a page left on host is destroyed while the database
        // and the dialog service still exist.
        host.reset();
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        UpdateTest::TearDown();
    }
    // The device of the model, open and selected; the model's configuration in use.
    void useModel(const char *model)
    {
        // The model name is written to the simulator's spec, the row with id 1 and the list entry
        // at index 0: rows are keyed by id from 1, the list counts from 0.
        auto spec = usbDevice("a", 1);
        spec.model = model;
        rows[1].model = QString::fromLatin1(model);
        HttpApi::printerAllList[0]->deviceRecord.model = QString::fromLatin1(model);
        HttpApi::printerAllList[0]->deviceRecord.name = QString::fromLatin1(model);
        auto b = usbDevice("b", 2);
        b.model = model;
        HttpApi::printerAllList[1]->deviceRecord.name = QString::fromLatin1(model);
        connectAll({spec, b});
        // Must precede the building of a page, whose bloc reads the model entry in use as it is
        // constructed.
        system_config::setBatchPrinterConfig(system_config::findModelEntry(system_config::systemConfig(), model));
    }
    static void save(QWidget *window, const QString &name)
    {
        // Lets pending layout and paint events run first. Without this a window just shown could
        // be grabbed half laid out.
        testsupport::pumpEvents(std::chrono::milliseconds(150));
        const QString dir = qEnvironmentVariable("SHOTS_DIR", QStringLiteral("/tmp/shots"));
        QDir().mkpath(dir);
        window->grab().save(QDir(dir).filePath(name + "-" + Localization::instance().currentLocale() + ".png"));
    }
    static void eachLocale(const std::function<void()> &shot)
    {
        for (const char *locale : {"en-US", "ru-RU"}) {
            // Set before shot() runs, because each shot builds its page inside the call and the
            // page takes its texts from the current locale.
            Localization::instance().setLocale(QString::fromLatin1(locale));
            shot();
        }
    }
    std::unique_ptr<QWidget> host;
};

TEST_F(Shots, UpdateCentreOfTheLabelPrinterWithEveryPanel)
{
    useModel("QL-300");
    eachLocale([&] {
        auto *page = new AdvancedSet(host.get());
        page->resize(host->size());
        page->show();
        save(host.get(), "update-centre");
        // Deleted before the next locale, or the second page would share host with the first.
        delete page;
    });
}

TEST_F(Shots, ProgressRowsWhenOneDeviceRefused)
{
    useModel("QL-203");
    zuno_sim::ScriptRule refuse;
    // Device b answers the download with code 721 while a has no rule, so the dialog holds rows
    // with different ends.
    refuse.funcname = "FileDownLoad";
    refuse.deviceId = "b";
    refuse.code = 721;
    sim.addRule(refuse);
    eachLocale([&] {
        auto *page = new AdvancedSet(host.get());
        page->resize(host->size());
        page->show();
        testsupport::await(page->bloc()->fileDownLoad(sourceFile("fw.bin"), "font", "bin"));
        // The awaited call can return while progress is still being polled. With no poll left
        // running the rows have stopped changing.
        testsupport::waitUntil([&] { return page->bloc()->runningPolls() == 0; });
        if (page->progressDialog())
            save(page->progressDialog(), "progress-refused");
        // Asked for again, since save() runs the event loop and the dialog may have gone
        // meanwhile.
        if (page->progressDialog())
            page->progressDialog()->close();
        delete page;
    });
}

TEST_F(Shots, CertificateDialogOfEapPeap)
{
    useModel("QL-300");
    eachLocale([&] {
        auto *page = new PortSet(host.get());
        page->resize(host->size());
        page->show();
        testsupport::pumpEvents(std::chrono::milliseconds(50));
        // The module is found by its translated caption, which matches in both locales because
        // translate() follows the one just set.
        for (QAbstractButton *b : page->moduleButtons())
            if (b->text() == translate("wifiSetting"))
                b->click();
        testsupport::pumpEvents(std::chrono::milliseconds(50));
        // Stores the choice straight in the form's state, in place of a click in the list. The
        // certificate button is then waited for, as the form may need the event loop to show it.
        if (DynamicFormScreen *form = page->currentForm())
            if (const FormFieldPtr field = form->state()->field("wifi.encryption"))
                form->state()->storeChoice(field, "2");
        testsupport::waitUntil([&] { return page->certificateButton() != nullptr; }, std::chrono::milliseconds(2000));
        if (page->certificateButton())
            page->certificateButton()->click();
        // The dialog is a window of its own and would be missing from a grab of host, so it is
        // looked up among the top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<WidgetDialog *>(w); dialog && dialog->isVisible()) {
                save(dialog, "certificate-dialog");
                dialog->close();
            }
        delete page;
    });
}

} // namespace
