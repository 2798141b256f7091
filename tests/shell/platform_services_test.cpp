// The app reaches every platform service through the plug-in the host registered with the
// engine, and only through it: without one, a dialog answers as cancelled, the serial ports
// cannot be listed and the Wi-Fi name is unknown.
#include "core/router/startup_services.h"
#include "core/tool/files/file.h"
#include "devices/add_printer/serial_ports.h"
#include "engine/engine.h"
#include "ui_kit/form/wifi_name.h"

#include "fake_file_dialogs.h"
#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <gtest/gtest.h>

namespace {

// Returns one Windows-style and one Unix-style name, so the test also shows that the list comes
// through unaltered and in order.
class FakeSerialPorts final : public engine::SerialPorts {
public:
    QStringList listPorts() override { return {"COM7", "/dev/ttyUSB1"}; }
};

class FakeWifi final : public engine::WifiNetwork {
public:
    QCoro::Task<std::optional<QString>> currentNetworkName() override { co_return QStringLiteral("Office"); }
};

// Gives each test its own engine with no plug-ins registered by the fixture, so a test decides
// itself which services exist before it calls connectShell.
class PlatformServices : public ::testing::Test {
protected:
    // The three services are held in global places that outlive a test. TearDown runs before the
    // fixture's members are destroyed, so the services are let go while the engine still exists,
    // and the next test starts with none.
    void TearDown() override
    {
        file::setFileDialogs(nullptr);
        serial_ports::setService(nullptr);
        WifiNameProvider::setInstance(nullptr);
    }
    testsupport::TempProgramDir dir;
    engine::Engine engine{engine::EngineProject{}};
};

} // namespace

TEST_F(PlatformServices, TheHostsPlugInsAreTheOnesInUse)
{
    auto dialogs = std::make_shared<testsupport::FakeFileDialogs>();
    engine.plugins().registerPlugin<engine::FileDialogs>(dialogs);
    engine.plugins().registerPlugin<engine::SerialPorts>(std::make_shared<FakeSerialPorts>());
    auto wifi = std::make_shared<FakeWifi>();
    engine.plugins().registerPlugin<engine::WifiNetwork>(wifi);
    // The plug-ins are registered before this call, which links them to the file, serial_ports and
    // WifiNameProvider functions used below.
    startup_services::connectShell(&engine, nullptr);

    dialogs->answerOpen({"/tmp/a.bin"});
    EXPECT_EQ(testsupport::await(file::pickFilePaths({.extensions = {"bin"}})), QStringList{"/tmp/a.bin"});
    EXPECT_EQ(dialogs->openCalls.size(), 1);
    EXPECT_EQ(testsupport::await(serial_ports::list()), QStringList({"COM7", "/dev/ttyUSB1"}));
    // Compares the pointers, so it proves that the registered object itself is in use, not merely
    // one that gives the same name.
    EXPECT_EQ(WifiNameProvider::instance(), wifi);
}

TEST_F(PlatformServices, WithoutThePlugInsNothingElseStandsIn)
{
    startup_services::connectShell(&engine, nullptr);
    EXPECT_TRUE(testsupport::await(file::pickFilePaths({.extensions = {"bin"}})).isEmpty());
    EXPECT_EQ(testsupport::await(file::pickSavePath("json")), std::nullopt);
    // A missing serial service throws instead of giving an empty list, so it can't be mistaken for
    // a machine without ports.
    EXPECT_THROW(testsupport::await(serial_ports::list()), std::runtime_error);
    EXPECT_EQ(WifiNameProvider::instance(), nullptr);
}
