#include "core/router/startup_services.h"

#include "core/channel/channel_messenger.h"
#include "core/router/app_shell.h"
#include "core/router/unit_router.h"
#include "core/request/network_module.h"
#include "core/tool/device/printer_list.h"
#include "core/tool/files/cache_utils.h"
#include "core/tool/files/file.h"
#include "core/tool/files/openssl.h"
#include "core/tool/log_utils.h"
#include "devices/add_printer/serial_ports.h"
#include "ui_kit/form/wifi_name.h"
#include "ui_kit/design_size.h"
#include "ui_kit/get_app_version.h"
#include "ui_kit/session_hooks.h"
#include "ui_kit/toast_presenter.h"

#include "engine/engine.h"
#include "engine/plugins/file_dialogs.h"

namespace startup_services {
namespace {
QCoro::Task<void> closeThroughShell(QPointer<App> root)
{
    if (root)
        co_await root->view()->onWindowClose();
}
} // namespace

void connectShell(engine::Engine *engine, App *root)
{
    if (engine) {
        app_channels::setMessenger(&engine->messenger());
        // The platform services are the host's plug-ins, and only those.
        const auto &plugins = engine->plugins();
        file::setFileDialogs(plugins.get<engine::FileDialogs>());
        serial_ports::setService(plugins.get<engine::SerialPorts>());
        WifiNameProvider::setInstance(plugins.get<engine::WifiNetwork>());
    }
    if (root) {
        ui_kit::installToastPresenter(root);
        DesignSize::track(root);
        // Starting an update ends the program through the same steps as closing the window.
        QPointer<App> guard(root);
        getAppVersion::setUpdateHooks({.closeSteps = [guard] { return closeThroughShell(guard); }});
    }
    AppView::setClosePrintersStep(&printer_list::getConnectPrinterList);
    kit_session::setShowFreshLogin([] {
        if (Navigator *navigator = Constant::globalNavKey())
            navigator->replaceAll(UnitRouter::kLogin);
    });
}

QCoro::Task<void> afterShell()
{
    // 11. The certificate tool, when its folder is missing (the result is only logged there).
    co_await openssl::archiveOpenssl();
    // 12. The cache folder.
    CacheUtils::init();
    // The network library, ahead of the first request.
    network_module::loadAhead();
}

} // namespace startup_services
