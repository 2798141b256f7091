#pragma once
// Groups together with the accounts' group lists (User.group_ids), changed in one transaction
// each, so that programs working on one database at once lose no grant and leave no id of a
// deleted group behind. Awaited from the GUI thread; every operation raises orm::StoreError:
//   DuplicateError   a group of that name exists (group names are unique in the store)
//   MissingRowError  the account to grant to, or the group to grant, no longer exists (nothing is
//                    created or changed then)
//   ConnectionError  the database cannot be reached
#include "orm/app_prisma_client.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace account_groups {

struct CreatedGroup {
    orm::TbGroup group;
    std::optional<orm::User> account; // the granted account as stored, when one was given
};

// Creates the group and, when an account is given, appends the new id to that account's group
// list as the store holds it at that moment.
QCoro::Task<CreatedGroup> createGroup(std::shared_ptr<orm::AppPrismaClient> client, orm::TbGroupCreateInput row,
                                      std::optional<qint64> accountId);

// Appends the group id to the account's group list (read and written in one transaction; an id
// already in the list is not added again). Answers the account as stored.
QCoro::Task<orm::User> grantGroup(std::shared_ptr<orm::AppPrismaClient> client, qint64 accountId, qint64 groupId);

// Deletes the groups and removes their ids from every account's group list. Answers how many
// groups were deleted.
QCoro::Task<orm::AffectedRowsOutput> deleteGroups(std::shared_ptr<orm::AppPrismaClient> client, QList<qint64> ids);

} // namespace account_groups
