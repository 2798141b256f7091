// A small stand-in for the app library, for the whole-program test while the real app is not
// built: it shows a view and asks the host's service channel whether the print service runs.
#include "engine/app_entry.h"
#include "engine/messenger/method_channel.h"

#include <QLabel>

#include <iostream>

namespace {

class TestApp : public QObject {
public:
    explicit TestApp(engine::Engine *engine) : QObject(engine), channel(engine->messenger(), "zuno.channel") {}
    engine::MethodChannel channel;
};

const char *describe(const engine::MethodResult &result)
{
    if (result.isNotImplemented())
        return "not implemented";
    if (result.isError())
        return "error";
    if (const bool *value = result.value().getIf<bool>())
        return *value ? "true" : "false";
    return "other";
}

QCoro::Task<> askTheHost(TestApp *app)
{
    const auto running = co_await app->channel.invokeMethod("IsServiceRunning");
    std::cout << "app: IsServiceRunning -> " << describe(running) << std::endl;
    const auto other = co_await app->channel.invokeMethod("zero");
    std::cout << "app: zero -> " << describe(other) << std::endl;
}

} // namespace

extern "C" OSTRAND_APP_EXPORT int ostrand_app_entry(engine::Engine *engine)
{
    auto *app = new TestApp(engine);
    auto *view = new QLabel(QStringLiteral("test app"));
    engine->setRootView(view);
    askTheHost(app);
    return 0;
}
