#pragma once
// The administration dialogs' tests: the store on a real SQLite file in a temporary program
// folder (migrated, with the default groups and accounts), the shipped assets with English
// texts, the design size as the window size, the toast record and the operation log cleared.
#include "store/store_fixture.h"
#include "support/idle.h"

#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "core/tool/toast_service.h"
#include "databases/app_database.h"
#include "databases/logs_code.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "ui_kit/design_size.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

namespace admintest {

class AdminTest : public storetest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        store = migratedClient();
        orm::DataBaseInfo::setPrisma(store);
    }
    void TearDown() override
    {
        // Operation-log lines are written without being awaited: let the open they started end
        // and their inserts reach the log's worker before it is closed (closing while the open
        // still runs makes that open hand out no database).
        testsupport::await(GlobalDB::instance().database());
        EXPECT_TRUE(testsupport::waitIdle());
        testsupport::await(GlobalDB::instance().close());
        orm::clearCurrentUser();
        orm::DataBaseInfo::reset();
        ToastService::clearRecord();
        StoreTest::TearDown();
    }

    // The stored account of that name becomes the logged-in one.
    orm::User login(const QString &userName)
    {
        orm::UserWhereInput where;
        where.userName = orm::textEquals(userName);
        auto users = store->user();
        const auto found = await(users.findFirst(where));
        EXPECT_TRUE(found.has_value()) << userName.toStdString();
        orm::User account = found.value_or(orm::User{});
        orm::setCurrentUser(account);
        return account;
    }

    orm::User addAccount(const QString &userName, qint64 type, const QString &groupIds = {})
    {
        orm::UserCreateInput row;
        row.userName = userName;
        row.password = QStringLiteral("$argon2id$not-a-real-verifier");
        row.type = type;
        row.groupIds = groupIds;
        auto users = store->user();
        return await(users.create(row));
    }

    orm::TbGroup addGroup(const QString &name, qint64 type)
    {
        orm::TbGroupCreateInput row;
        row.name = name;
        row.type = type;
        auto groups = store->tbGroup();
        return await(groups.create(row));
    }

    QList<orm::TbGroup> groups()
    {
        auto handle = store->tbGroup();
        return await(handle.findMany());
    }
    QList<orm::User> accounts()
    {
        auto handle = store->user();
        return await(handle.findMany());
    }
    std::optional<orm::User> account(qint64 id)
    {
        orm::UserWhereInput where;
        where.id = orm::intEquals(id);
        auto handle = store->user();
        return await(handle.findFirst(where));
    }

    // Makes every insert into (or update of) the table fail in the database itself, as a
    // read-only file or a refusing server would.
    void refuseWrites(const QString &table)
    {
        auto db = direct();
        QString error;
        ASSERT_TRUE(db->open(&error)) << error.toStdString();
        for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
            const QString name = QStringLiteral("refuse_%1_%2").arg(table, QString::fromLatin1(op).toLower());
            const QString sql = isSqlite()
                ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END")
                      .arg(name, QString::fromLatin1(op), table)
                : QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'the server refuses writes'")
                      .arg(name, QString::fromLatin1(op), table);
            ASSERT_TRUE(db->exec(sql)) << sql.toStdString();
        }
    }

    // The texts of the operation log, once `count` lines have been written.
    QStringList operationLog(int count)
    {
        QStringList texts;
        testsupport::waitUntil([&] {
            texts.clear();
            AppDatabase *db = testsupport::await(GlobalDB::instance().database());
            for (const LogsEntity &line : testsupport::await(db->logsDao().findAll()))
                texts.append(line.content);
            return texts.size() >= count;
        });
        return texts;
    }

    std::shared_ptr<orm::AppPrismaClient> store;
};

// The group names of the rows, in order.
inline QStringList names(const QList<orm::TbGroup> &rows)
{
    QStringList out;
    for (const auto &row : rows)
        out.append(row.name);
    return out;
}

} // namespace admintest
