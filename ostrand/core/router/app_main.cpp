#include "core/router/app_main.h"

#include "core/router/app_shell.h"
#include "core/router/screens.h"
#include "core/tool/app_preferences.h"
#include "core/tool/config/system_config.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/readlanguage_config.h"
#include "core/tool/spawn.h"
#include "core/router/startup_services.h"
#include "ui_kit/design_size.h"

#include "engine/engine.h"
#include "engine/plugins/window_close.h"

#include <QFileInfo>

namespace app_main {
namespace {
QPointer<App> g_root;
}

App *rootView() { return g_root; }

void readAvatar()
{
    const auto avatar = AppPreferences::getHeadPortrait();
    if (avatar && !QFileInfo::exists(*avatar))
        AppPreferences::setHeadPortrait(QString());
}

QCoro::Task<void> main(engine::Engine *engine)
{
    // 1. The toolkit is up: the host created the application object before the engine.
    // 2. Preferences (their recovery lines reach standard output only).
    AppPreferences::init();
    // 3. A stale avatar path.
    readAvatar();
    // 4. The application log.
    LogUtils::init();
    LogUtils::d(QStringLiteral("init log txt end"));
    LogUtils::d(QStringLiteral("init application binding end"));
    // 5. Localisation.
    try {
        Localization::instance().init();
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("Initialization failed: \nError: ") + QString::fromUtf8(e.what())
                    + QStringLiteral("\nStack Trace: \n"));
    }
    LogUtils::d(QStringLiteral("init localisation end"));
    // 6. The one-shot language request.
    const QString startLanguage = readlanguage_config::readCurrentLan();
    LogUtils::d(QStringLiteral("init readCurrentLan end"));
    // 7. The per-model configuration.
    system_config::initSystemConfig();
    LogUtils::d(QStringLiteral("init initSystemConfig end"));
    // 8. The error hooks.
    error_hooks::install();
    // 9. Auto-login on (started, not awaited).
    AppPreferences::setAutoLogin();
    // 10. The shell, with the screens of its routes, laid out for the size it will be shown at.
    if (engine && engine->viewSize().isValid())
        DesignSize::setWindowSize(engine->viewSize());
    screens::registerRoutes();
    auto *root = new App(startLanguage);
    g_root = root;
    startup_services::connectShell(engine, root);
    if (engine) {
        engine->setRootView(root);
        if (auto closer = engine->plugins().get<engine::WindowClose>()) {
            QPointer<App> guard(root);
            closer->setCloseHandler([guard]() -> QCoro::Task<bool> {
                if (!guard)
                    co_return true;
                co_return co_await guard->view()->onWindowClose();
            });
        }
    }
    // 11 to 13. Background preparations after the shell is up.
    co_await startup_services::afterShell();
    new AppLifecycleObserver(root);
    // 14. Done; the app runs on the event loop.
}

} // namespace app_main
