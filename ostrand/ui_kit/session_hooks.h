#pragma once
// What the kit takes from the rest of the app. Every hook starts out wired to the real piece
// (the logged-in account, closing the printers, stopping the store client, the open-file
// dialog); showFreshLogin has no default because the navigator sits above the kit: the shell
// installs it. Tests replace the hooks with their own (setHooks) and put the real ones back
// with resetHooks(). A hook set to nothing is skipped (the current user then reads as none,
// the file dialog as cancelled).
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace kit_session {

struct Hooks {
    // The logged-in account (orm::currentUser), none before the first login.
    std::function<std::optional<orm::User>()> currentUser;
    // Forgets the logged-in account (orm::clearCurrentUser), at the end of the menu's exit.
    std::function<void()> clearCurrentUser;
    // Asks the print service for its usable printers and closes each one there
    // (printer_list::getConnectPrinterList).
    std::function<QCoro::Task<void>()> closeAllPrinters;
    // Stops the store client (creat_prisma::disconnectFromDatabase).
    std::function<QCoro::Task<void>()> disconnectDatabase;
    // Destroys the settings screen and shows a new login page in its place (the shell's
    // navigator: replaceAll("login")).
    std::function<void()> showFreshLogin;
    // The open-file dialog for one file of the given extensions (file::pickFilePaths): the
    // chosen paths, or an empty list when cancelled.
    std::function<QCoro::Task<QStringList>(QStringList extensions)> pickFiles;
};

// The hooks wired to the real pieces (showFreshLogin empty).
Hooks realHooks();
void setHooks(Hooks hooks);
void resetHooks();
// Sets only the navigation step, keeping the other hooks (what the shell calls at start).
void setShowFreshLogin(std::function<void()> step);
const Hooks &hooks();

// The logged-in account through the hook (none without one).
std::optional<orm::User> currentUser();

} // namespace kit_session
