#pragma once
// What the kit needs from the rest of the app that it cannot reach itself (the shell and the
// login sit above the kit): the logged-in account, the navigator, the printer and database
// shutdown steps and the open-file dialog. The shell installs them once at start; tests
// install their own. A hook that is not installed is skipped (the current user then reads as
// none, the file dialog as cancelled).
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace kit_session {

struct Hooks {
    // The logged-in account (currentUser), none before the first login.
    std::function<std::optional<orm::User>()> currentUser;
    // Forgets the logged-in account (at the end of the menu's exit).
    std::function<void()> clearCurrentUser;
    // Asks the print service for its usable printers and closes each one there.
    std::function<QCoro::Task<void>()> closeAllPrinters;
    // Stops the store client's engine.
    std::function<QCoro::Task<void>()> disconnectDatabase;
    // Destroys the settings screen and shows a new login page in its place.
    std::function<void()> showFreshLogin;
    // The open-file dialog for one file of the given extensions: the chosen paths, or an
    // empty list when cancelled.
    std::function<QCoro::Task<QStringList>(QStringList extensions)> pickFiles;
};

void setHooks(Hooks hooks);
const Hooks &hooks();

// The logged-in account through the hook (none without one).
std::optional<orm::User> currentUser();

} // namespace kit_session
