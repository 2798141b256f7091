/*
 * Checks the rights of the logged-in account against its stored row before an action goes ahead.
 * mayChangePrinters calls withRight, which lets storedAccount fetch the row by the cached user's
 * id and refresh the cache, then applies the given test to it. A row that is gone ends the login
 * through the registered handler or, without one, the menu's logout.
 */
#include "devices/account/account_check.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/account/store_feedback.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/store_error.h"
#include "ui_kit/menu_list.h"

namespace account_check {

namespace {
std::function<void()> &deletedHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

bool mayAddDevices(const std::optional<orm::User> &account) { return account && account->addDelFlag == 1; }
bool mayEditSettings(const std::optional<orm::User> &account) { return account && account->editFlag == 1; }
bool mayAdminister(const std::optional<orm::User> &account)
{
    return account && account->type != orm::user_type::user;
}

void setAccountDeletedHandler(std::function<void()> handler) { deletedHandler() = std::move(handler); }

QCoro::Task<std::optional<orm::User>> storedAccount()
{
    const std::optional<orm::User> cached = orm::currentUser();
    if (!cached)
        co_return std::nullopt;
    orm::UserWhereInput byId;
    byId.id = orm::intEquals(cached->id);
    auto users = orm::DataBaseInfo::prisma()->user();
    auto find = users.findFirst(byId);
    std::optional<orm::User> stored = co_await std::move(find);
    if (stored) {
        orm::setCurrentUser(*stored);
        co_return stored;
    }
    // Deleted by another copy of the program: this login cannot go on.
    LogUtils::d(QStringLiteral("the logged-in account %1 no longer exists, the login ends").arg(cached->id));
    ToastService::showToast(translate(QStringLiteral("accountDeleted")));
    // Called through a copy, so a handler may register another one while it runs.
    const auto handler = deletedHandler();
    if (handler)
        guarded(handler);
    else
        guarded(menu_exit::logout);
    co_return std::nullopt;
}

QCoro::Task<std::optional<orm::User>> withRight(std::function<bool(const std::optional<orm::User> &)> right)
{
    // Taken before the wait to tell two empty results apart: a deleted account has had its toast,
    // while nobody logged in goes on to the test below.
    const bool loggedIn = orm::currentUser().has_value();
    std::optional<orm::User> account;
    try {
        // Lives only inside the try, so its overlay is gone before the toast about a failed read
        // or a refusal.
        store_feedback::BusySign busy;
        auto reading = storedAccount();
        account = co_await std::move(reading);
    } catch (const std::exception &e) {
        store_feedback::showReadFailure(QStringLiteral("account check"), e);
        co_return std::nullopt;
    }
    if (loggedIn && !account)
        co_return std::nullopt; // deleted: already told
    if (!right(account)) {
        ToastService::showToast(translate(QStringLiteral("noPermission")));
        co_return std::nullopt;
    }
    co_return account;
}

QCoro::Task<bool> mayChangePrinters()
{
    auto check = withRight(&mayEditSettings);
    const std::optional<orm::User> account = co_await std::move(check);
    // BusySign closes only an overlay it opened itself, so one the caller had put up is closed
    // here.
    if (!account)
        ToastService::closeLoading();
    co_return account.has_value();
}

} // namespace account_check
