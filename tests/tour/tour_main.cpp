// The screen tour program: the app library in this process against the simulated print
// service's demo devices, in a temporary program folder, shown at one window size in one
// language.
//   screen_tour --size 1366x860 --locale ru-RU --out <folder> [--check]
// Saves a picture per stop into the folder; with --check it also runs the layout check at each
// stop and ends with code 1 when it found anything (each finding is printed).
#include "screen_tour.h"

#include "core/router/app_main.h"
#include "core/router/app_shell.h"
#include "core/tool/app_preferences.h"
#include "core/tool/files/file.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "login/secret_store.h"
#include "support/temp_program_dir.h"

#include "engine/application.h"
#include "engine/plugins/file_dialogs.h"

#include "zuno_sim/simulator.h"

#include <QCommandLineParser>
#include <QFile>
#include <QHash>
#include <QTest>

#include <iostream>

namespace {

// The operator cancels every file dialog: the tour looks at screens, it picks no files.
class CancelledFileDialogs final : public engine::FileDialogs {
public:
    QCoro::Task<QStringList> pickFilePaths(QStringList, bool) override { co_return QStringList(); }
    QCoro::Task<std::optional<QString>> pickSavePath(QString) override { co_return std::nullopt; }
};

// The remembered password stays in this process: the tour leaves the desktop's secret store alone.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto found = _secrets.constFind(key);
        co_return found == _secrets.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<void> write(QString key, QString secret) override
    {
        _secrets.insert(key, secret);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        _secrets.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> _secrets;
};

// The demo devices, with the USB printer of its own model replaced by a second printer of the
// other USB printer's model: a batch holds printers of one model only, and the tour visits the
// pages with two printers in one batch.
nlohmann::json tourDevices()
{
    QFile file(testsupport::TempProgramDir::sourceDir() + QStringLiteral("/tools/zuno_sim/scenarios/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the demo devices cannot be read");
    nlohmann::json scenario = nlohmann::json::parse(file.readAll().toStdString());
    nlohmann::json &devices = scenario.at("devices");
    nlohmann::json twin;
    for (const nlohmann::json &device : devices)
        if (device.at("id") == "label300")
            twin = device;
    if (twin.is_null())
        throw std::runtime_error("the demo devices hold no QL-300 printer");
    twin["id"] = "label300b";
    twin["sn"] = "QL300B0004";
    twin["serial"] = "QL300B0004";
    twin["machineCode"] = "MC300-0004";
    for (nlohmann::json &device : devices)
        if (device.at("id") == "label203")
            device = twin;
    return scenario;
}

} // namespace

int main(int argc, char **argv)
{
    engine::Application app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("size"), QStringLiteral("window size"), QStringLiteral("WxH"), QStringLiteral("1366x860")});
    parser.addOption({QStringLiteral("locale"), QStringLiteral("language"), QStringLiteral("locale"), QStringLiteral("en-US")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("picture folder"), QStringLiteral("folder"), QStringLiteral("tour")});
    parser.addOption({QStringLiteral("check"), QStringLiteral("run the layout check at every stop")});
    parser.process(app);
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    if (size.size() != 2 || size[0].toInt() <= 0 || size[1].toInt() <= 0) {
        std::cerr << "screen_tour: --size must be WIDTHxHEIGHT" << std::endl;
        return 2;
    }

    // Waits and pauses of the program pass ten times faster than on the clock.
    timing::setScale(0.1);
    testsupport::TempProgramDir dir;
    dir.copyAssets();
    dir.copySampleConfigs();
    zuno_sim::Simulator sim;
    sim.loadScenario(tourDevices());
    const int port = sim.start();
    dir.write(QStringLiteral("config/port.config"), QByteArray::number(port));
    AppPreferences::init();
    AppPreferences::setValue(QStringLiteral("locale"), parser.value(QStringLiteral("locale")));
    file::setFileDialogs(std::make_shared<CancelledFileDialogs>());
    secret_store::setInstance(std::make_shared<MemorySecretStore>());

    spawn(app_main::main(nullptr));
    if (!QTest::qWaitFor([] { return app_main::rootView() != nullptr; }, 20000)) {
        std::cerr << "screen_tour: the program did not start" << std::endl;
        return 1;
    }
    App *root = app_main::rootView();
    root->setGeometry(0, 0, size[0].toInt(), size[1].toInt());
    root->show();
    if (!QTest::qWaitForWindowExposed(root)) {
        std::cerr << "screen_tour: the window was not shown" << std::endl;
        return 1;
    }

    tour::ScreenTour tour(root, {parser.value(QStringLiteral("out")), parser.isSet(QStringLiteral("check"))});
    const bool reached = tour.run();
    std::cout << "screen_tour: " << tour.stops() << " stops, pictures in " << parser.value(QStringLiteral("out")).toStdString()
              << ", " << tour.failures().size() << " findings" << std::endl;
    delete root;
    sim.stop();
    return reached && tour.failures().isEmpty() ? 0 : 1;
}
