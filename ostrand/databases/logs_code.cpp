/*
 * Writes operation-log lines in the background: successLog() and dataBaseLog() only start
 * insertItem(), which waits for the database, stamps the line with operator and time, and starts
 * the DAO insert without waiting for it. The operator is looked up after the database is open, so
 * the line belongs to whoever is logged in then.
 */
#include "databases/logs_code.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "databases/app_database.h"
#include "orm/current_user.h"
#include "orm/store_error.h"

QCoro::Task<void> LogsCode::insertItem(QString text)
{
    LogUtils::d(QStringLiteral("content:") + text);
    auto opening = GlobalDB::instance().database();
    AppDatabase *db = co_await std::move(opening);
    const auto &user = orm::currentUser();
    if (!user)
        throw orm::StoreError(QStringLiteral("No operator is logged in; the operation log line is lost: ") + text);
    LogsEntity line;
    line.user = user->userName;
    line.content = text;
    line.createdAt = time_data::getTimestamp();
    spawn(db->logsDao().insertItem(line));
}

void LogsCode::successLog(const QString &text) { spawn(insertItem(text)); }

QString LogsCode::dataBaseLogText(int kind, const QString &name)
{
    QString key;
    switch (kind) {
    case group: key = QStringLiteral("editGroupSuccess"); break;
    case user: key = QStringLiteral("editUserSuccess"); break;
    case printer: key = QStringLiteral("editPrinterSuccess"); break;
    default: break;
    }
    // An unlisted kind leaves the key empty: translate() is skipped for it and the line ends in a
    // blank.
    return QStringLiteral(" ") + translate(QStringLiteral("create/edit")) + QStringLiteral(" ") + name + QStringLiteral(" ") +
           (key.isEmpty() ? QString() : translate(key));
}

void LogsCode::dataBaseLog(int kind, const QString &name) { spawn(insertItem(dataBaseLogText(kind, name))); }
