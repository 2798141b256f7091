// A small app library for the engine tests. Built three ways: a well-behaved app, an app whose
// entry reports failure, and a library without the entry.
#include "engine/app_entry.h"
#include "engine/messenger/method_channel.h"
#include "engine/plugins/url_launcher.h"

#include <QLabel>

#if defined(FIXTURE_APP_OK)

namespace {
// Holds the app's channel; a child of the engine, so it ends with it.
class FixtureState : public QObject {
public:
    explicit FixtureState(engine::Engine *engine)
        : QObject(engine), channel(engine->messenger(), QStringLiteral("fixture.echo"))
    {
        const QStringList arguments = engine->project().entryArguments;
        channel.setMethodCallHandler([arguments](const engine::MethodCall &call, engine::MethodReply reply) {
            if (call.method != "arguments") {
                reply.notImplemented();
                return;
            }
            engine::EncodableList list;
            for (const auto &a : arguments)
                list.emplace_back(a.toStdString());
            reply.success(list);
        });
    }
    engine::MethodChannel channel;
};
} // namespace

extern "C" OSTRAND_APP_EXPORT int ostrand_app_entry(engine::Engine *engine)
{
    new FixtureState(engine);
    auto *view = new QLabel(QStringLiteral("fixture app"));
    view->setObjectName(QStringLiteral("fixture-root"));
    engine->setRootView(view);
    if (auto launcher = engine->plugins().get<engine::UrlLauncher>())
        launcher->openUrl(QUrl(QStringLiteral("fixture://started")));
    return 0;
}

#elif defined(FIXTURE_APP_FAILS)

extern "C" OSTRAND_APP_EXPORT int ostrand_app_entry(engine::Engine *)
{
    return 3;
}

#else

extern "C" OSTRAND_APP_EXPORT int some_other_entry(engine::Engine *)
{
    return 0;
}

#endif
