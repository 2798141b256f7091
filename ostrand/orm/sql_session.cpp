#include "orm/sql_session.h"

#include "core/tool/timing.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <chrono>

namespace orm {
namespace {

// MySQL/MariaDB error numbers.
// The server refused the account or the database: retrying cannot help.
bool isRefusal(const QString &code)
{
    static const QStringList codes{"1044", "1045", "1049", "1698"};
    return codes.contains(code);
}

// The connection broke (server gone, stopped, killed the connection, unreachable).
bool isConnectionLoss(const QString &code)
{
    static const QStringList codes{"1053", "1927", "2002", "2003", "2005", "2006", "2013", "2055", "4031"};
    return codes.contains(code);
}

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        return driver.isEmpty() ? QStringLiteral("unknown database error") : driver;
    if (!driver.isEmpty() && driver != text)
        text += QStringLiteral(" (") + driver + QStringLiteral(")");
    return text;
}

int timeoutSeconds(std::chrono::milliseconds span)
{
    return int(std::max<long long>(1, timing::scaled(span).count() / 1000));
}

} // namespace

SqlSession::SqlSession(ConnectionSettings settings, QString connectionName)
    : _settings(std::move(settings)), _name(std::move(connectionName))
{
}

SqlSession::~SqlSession()
{
    close();
    if (QSqlDatabase::contains(_name))
        QSqlDatabase::removeDatabase(_name);
}

QSqlDatabase SqlSession::database() const { return QSqlDatabase::database(_name, false); }

void SqlSession::open()
{
    if (_open)
        return;
    if (!_settings.chosen())
        throw ConnectionError(QStringLiteral("No database has been chosen; log in first"), true);
    {
        QSqlDatabase db = QSqlDatabase::contains(_name)
                              ? database()
                              : QSqlDatabase::addDatabase(provider() == PrismaProvider::sqlite ? "QSQLITE" : "QMYSQL", _name);
        if (!db.isValid())
            throw ConnectionError(QStringLiteral("The SQL driver for ") + providerName(provider()) +
                                      QStringLiteral(" is not available"),
                                  true);
        if (provider() == PrismaProvider::sqlite) {
            db.setDatabaseName(_settings.sqliteFile);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timing::scaled(std::chrono::seconds(5)).count()));
        } else {
            db.setHostName(_settings.host);
            db.setPort(_settings.port);
            db.setDatabaseName(_settings.database);
            db.setUserName(_settings.user);
            db.setPassword(_settings.password);
            db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                                     .arg(timeoutSeconds(std::chrono::seconds(5)))
                                     .arg(timeoutSeconds(std::chrono::seconds(30))));
        }
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db.close();
            throw ConnectionError(QStringLiteral("Cannot open the database (") + _settings.describe() +
                                      QStringLiteral("): ") + errorText(error),
                                  provider() == PrismaProvider::mysql && isRefusal(error.nativeErrorCode()));
        }
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("SELECT 1")) || !check.next()) {
            const QSqlError error = check.lastError();
            check.finish();
            db.close();
            throw ConnectionError(QStringLiteral("The database does not answer (") + _settings.describe() +
                                      QStringLiteral("): ") + errorText(error),
                                  false);
        }
    }
    _open = true;
}

void SqlSession::close()
{
    if (QSqlDatabase::contains(_name)) {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    _open = false;
}

QString SqlSession::quote(const QString &identifier) const
{
    if (provider() == PrismaProvider::sqlite)
        return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return QLatin1Char('`') + QString(identifier).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

void SqlSession::fail(const QString &what, const QSqlError &error)
{
    const QString message = what + QStringLiteral(": ") + errorText(error);
    if (provider() == PrismaProvider::mysql && isConnectionLoss(error.nativeErrorCode())) {
        close(); // the next job opens a fresh connection
        throw ConnectionError(QStringLiteral("The connection to the database was lost (") + _settings.describe() +
                                  QStringLiteral("): ") + message,
                              false);
    }
    throw StoreError(message);
}

void SqlSession::prepareAndRun(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!_open)
        throw ConnectionError(QStringLiteral("The database connection is not open"), false);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(QStringLiteral("Statement refused"), query.lastError());
    for (const QVariant &value : values) {
        // A text is never NULL (a null QString would bind as NULL); NULL is an empty QVariant.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QString(""));
        else
            query.addBindValue(value);
    }
    if (!query.exec())
        fail(QStringLiteral("Statement failed"), query.lastError());
}

qint64 SqlSession::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(database());
    prepareAndRun(query, sql, values);
    const QVariant id = query.lastInsertId();
    if (id.isValid())
        _lastInsertId = id.toLongLong();
    return query.numRowsAffected();
}

void SqlSession::forEachRow(const QString &sql, const QVariantList &values, const std::function<void(const QSqlQuery &)> &row)
{
    QSqlQuery query(database());
    prepareAndRun(query, sql, values);
    while (query.next())
        row(query);
    if (query.lastError().isValid())
        fail(QStringLiteral("Reading rows failed"), query.lastError());
}

QList<QVariantMap> SqlSession::queryRows(const QString &sql, const QVariantList &values)
{
    QList<QVariantMap> rows;
    forEachRow(sql, values, [&rows](const QSqlQuery &query) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        rows.append(row);
    });
    return rows;
}

void SqlSession::begin()
{
    QSqlDatabase db = database();
    if (!_open)
        throw ConnectionError(QStringLiteral("The database connection is not open"), false);
    if (!db.transaction())
        fail(QStringLiteral("Cannot begin a transaction"), db.lastError());
}

void SqlSession::commit()
{
    QSqlDatabase db = database();
    if (!db.commit())
        fail(QStringLiteral("Cannot commit"), db.lastError());
}

void SqlSession::rollback()
{
    if (!_open)
        return;
    QSqlDatabase db = database();
    db.rollback();
}

} // namespace orm
