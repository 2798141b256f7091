#pragma once
// The rights of the logged-in account, checked in the actions themselves (whatever the buttons
// offer) against the account as the store holds it at that moment: another copy of the program
// on the same database may have taken rights or groups away, or deleted the account.
//
//   add and delete devices   User.addDelFlag 1 (also the one-click USB connect)
//   change device settings   User.editFlag 1 (also the tools that write to devices)
//   administer groups and    an administering type: every type but the plain user (2)
//   accounts
//
// GUI thread only.
#include "orm/records.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace account_check {

bool mayAddDevices(const std::optional<orm::User> &account);
bool mayEditSettings(const std::optional<orm::User> &account);
bool mayAdminister(const std::optional<orm::User> &account);

// The logged-in account's row as the store holds it now, which also replaces the process-wide
// copy (orm::currentUser). None when nobody is logged in, or when the account no longer exists:
// then the toast "accountDeleted" is shown and the login ends (the deleted-account handler,
// by default the menu's exit). Raises orm::StoreError when the store cannot be read.
QCoro::Task<std::optional<orm::User>> storedAccount();

// storedAccount, then the right: the account when it holds the right; none otherwise, after
// the toast "noPermission" (or "accountDeleted"). A store that cannot be read is reported as
// a store failure (store_feedback) and answers none.
QCoro::Task<std::optional<orm::User>> withRight(std::function<bool(const std::optional<orm::User> &)> right);

// The check of every action that sends a change or a command to the connected printers:
// withRight(mayEditSettings), true when the account holds the right. Refused, the toast was
// shown and the loading overlay is closed, so the caller just ends the action.
QCoro::Task<bool> mayChangePrinters();

// What ends the login of a deleted account (tests replace it; empty restores the default).
void setAccountDeletedHandler(std::function<void()> handler);

} // namespace account_check
