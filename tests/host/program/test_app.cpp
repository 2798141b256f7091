// A small stand-in for the app library, for the whole-program test while the real app is not
// built: it shows a view and asks the host's service channel whether the print service runs.
// Like the app, it registers a handler for errors that escape event delivery; with
// HOST_TEST_APP_FAILING_PAINT set, its view throws from its first paint.
#include "engine/app_entry.h"
#include "engine/application.h"
#include "engine/messenger/method_channel.h"

#include <QLabel>

#include <iostream>
#include <stdexcept>

namespace {

class TestApp : public QObject {
public:
    explicit TestApp(engine::Engine *engine) : QObject(engine), channel(engine->messenger(), "zuno.channel") {}
    engine::MethodChannel channel;
};

class FailingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!_failed) {
            _failed = true;
            throw std::runtime_error("paint failed");
        }
        QLabel::paintEvent(event);
    }

private:
    bool _failed = false;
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
    engine::Application::setEventErrorHandler([](std::exception_ptr error, QEvent::Type) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            std::cout << "app: event error -> " << e.what() << std::endl;
        }
    });
    auto *app = new TestApp(engine);
    auto *view = qEnvironmentVariableIsSet("HOST_TEST_APP_FAILING_PAINT") ? new FailingLabel(QStringLiteral("test app"))
                                                                          : new QLabel(QStringLiteral("test app"));
    engine->setRootView(view);
    askTheHost(app);
    return 0;
}
