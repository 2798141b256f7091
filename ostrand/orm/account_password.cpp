#include "orm/account_password.h"

#include "orm/password_verifier.h"

namespace account_password {

QCoro::Task<std::optional<orm::User>> checkLogin(std::shared_ptr<orm::AppPrismaClient> client, orm::User account,
                                                 QString typed)
{
    auto checking = password_verifier::checkAsync(account.password, typed);
    const password_verifier::Verdict verdict = co_await std::move(checking);
    if (!verdict.accepted)
        co_return std::nullopt;
    if (!verdict.replacement)
        co_return account;
    orm::UserUpdateInput change;
    change.password = orm::setText(*verdict.replacement);
    auto updating = client->user().update(change, orm::UserWhereUniqueInput{account.id});
    co_return co_await std::move(updating);
}

} // namespace account_password
