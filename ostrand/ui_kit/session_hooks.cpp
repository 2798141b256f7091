/*
 * Keeps one shared set of hooks behind stored(), which the setters overwrite in place. hooks()
 * hands out a reference to that same set, so a replacement shows through references taken earlier.
 */
#include "ui_kit/session_hooks.h"

#include "core/tool/device/printer_list.h"
#include "core/tool/files/file.h"
#include "orm/creat_prisma.h"
#include "orm/current_user.h"

namespace kit_session {
namespace {
Hooks &stored()
{
    static Hooks hooks = realHooks();
    return hooks;
}
} // namespace

Hooks realHooks()
{
    Hooks h;
    h.currentUser = [] { return orm::currentUser(); };
    h.clearCurrentUser = [] { orm::clearCurrentUser(); };
    h.closeAllPrinters = [] { return printer_list::getConnectPrinterList(); };
    h.disconnectDatabase = [] { return creat_prisma::disconnectFromDatabase(); };
    h.pickFiles = [](QStringList extensions) { return file::pickFilePaths(file::PickOptions{std::move(extensions), false}); };
    return h;
}

void setHooks(Hooks hooks) { stored() = std::move(hooks); }

void resetHooks()
{
    // Carried across the reset because realHooks() leaves showFreshLogin empty: without it, going
    // back to the real hooks would also drop the step the shell installed.
    auto navigation = stored().showFreshLogin;
    stored() = realHooks();
    stored().showFreshLogin = std::move(navigation);
}

void setShowFreshLogin(std::function<void()> step) { stored().showFreshLogin = std::move(step); }

const Hooks &hooks() { return stored(); }

std::optional<orm::User> currentUser()
{
    const auto &reader = stored().currentUser;
    return reader ? reader() : std::nullopt;
}

} // namespace kit_session
