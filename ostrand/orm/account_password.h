#pragma once
// The login's password check against a stored account. A verifier is checked as such; a legacy
// clear-text value that matches is replaced in the store by its verifier before the account is
// handed back, so it is accepted this once in clear text and never again.
#include "orm/app_prisma_client.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace account_password {

// The account as stored after the check, or none when the password is wrong. Raises
// orm::StoreError when the stored value cannot be replaced.
QCoro::Task<std::optional<orm::User>> checkLogin(std::shared_ptr<orm::AppPrismaClient> client, orm::User account,
                                                 QString typed);

} // namespace account_password
