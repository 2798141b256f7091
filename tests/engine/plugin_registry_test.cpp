// The typed registry of platform services.
#include "engine/plugin_registry.h"
#include "engine/plugins/serial_ports.h"
#include "engine/plugins/url_launcher.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct FixedPorts : SerialPorts {
    explicit FixedPorts(QStringList ports) : ports(std::move(ports)) {}
    QStringList listPorts() override { return ports; }
    QStringList ports;
};

struct RecordingLauncher : UrlLauncher {
    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

} // namespace

TEST(PluginRegistry, HandsOutWhatWasRegisteredByInterface)
{
    PluginRegistry registry;
    EXPECT_EQ(registry.get<SerialPorts>(), nullptr);
    EXPECT_FALSE(registry.has<SerialPorts>());

    auto ports = std::make_shared<FixedPorts>(QStringList{"COM3"});
    auto launcher = std::make_shared<RecordingLauncher>();
    registry.registerPlugin<SerialPorts>(ports);
    registry.registerPlugin<UrlLauncher>(launcher);

    EXPECT_EQ(registry.size(), 2);
    EXPECT_EQ(registry.get<SerialPorts>().get(), ports.get());
    EXPECT_EQ(registry.get<SerialPorts>()->listPorts(), QStringList{"COM3"});
    ASSERT_TRUE(registry.get<UrlLauncher>()->openUrl(QUrl("https://example.invalid/help")));
    EXPECT_EQ(launcher->opened.size(), 1u);
}

TEST(PluginRegistry, ReplacesAndRemoves)
{
    PluginRegistry registry;
    registry.registerPlugin<SerialPorts>(std::make_shared<FixedPorts>(QStringList{"COM1"}));
    registry.registerPlugin<SerialPorts>(std::make_shared<FixedPorts>(QStringList{"COM2"}));
    EXPECT_EQ(registry.size(), 1);
    EXPECT_EQ(registry.get<SerialPorts>()->listPorts(), QStringList{"COM2"});

    registry.registerPlugin<SerialPorts>(nullptr);
    EXPECT_FALSE(registry.has<SerialPorts>());

    registry.registerPlugin<UrlLauncher>(std::make_shared<RecordingLauncher>());
    registry.clear();
    EXPECT_EQ(registry.size(), 0);
    EXPECT_EQ(registry.get<UrlLauncher>(), nullptr);
}

TEST(PluginRegistry, KeepsAPluginAliveWhileTheAppHoldsIt)
{
    PluginRegistry registry;
    registry.registerPlugin<SerialPorts>(std::make_shared<FixedPorts>(QStringList{"ttyUSB0"}));
    auto held = registry.get<SerialPorts>();
    registry.clear();
    EXPECT_EQ(held->listPorts(), QStringList{"ttyUSB0"});
}
