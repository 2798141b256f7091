#include "orm/sql_session.h"

#include "orm/text_keeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>

#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <string_view>
#include <utility>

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

// A unique key refused the row.
bool isDuplicate(const QString &code)
{
    static const QStringList codes{"1062", "1586"};
    return codes.contains(code);
}

// Which file is at the path ("" when none): a file put back after a delete is another one.
QString fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(qulonglong(info.st_dev)).arg(qulonglong(info.st_ino));
#else
    // (A file SQLite holds open cannot be deleted or replaced here.)
    return QFileInfo::exists(path) ? QStringLiteral("present") : QString();
#endif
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

// A row of a QSqlQuery.
class QueryRow : public SqlRow {
public:
    explicit QueryRow(const QSqlQuery &query) : _query(query) {}
    int count() const override { return _query.record().count(); }
    QString name(int column) const override { return _query.record().fieldName(column); }
    bool isNull(int column) const override { return _query.isNull(column); }
    qint64 integer(int column, bool *ok) const override
    {
        const QVariant v = _query.value(column);
        if (v.typeId() == QMetaType::Double) {
            if (ok)
                *ok = true;
            return static_cast<qint64>(std::trunc(v.toDouble()));
        }
        return v.toLongLong(ok);
    }
    QString text(int column) const override { return _query.value(column).toString(); }
    QVariant value(int column) const override { return _query.value(column); }

private:
    const QSqlQuery &_query;
};

// A row of a SQLite statement being stepped. Each column is looked at through one call for its
// value: the accessors of a statement column each check the statement and its error state
// again, which for a list of thousands of rows is a good part of the reading. The values are
// unprotected (no connection mutex is held); that is sound here, as a connection is opened
// without one by Qt's driver and only ever used by the thread of its session.
class SqliteRow : public SqlRow {
public:
    explicit SqliteRow(sqlite3_stmt *statement) : _st(statement) {}
    int count() const override { return sqlite3_column_count(_st); }
    QString name(int column) const override { return QString::fromUtf8(sqlite3_column_name(_st, column)); }
    bool isNull(int column) const override { return sqlite3_value_type(at(column)) == SQLITE_NULL; }
    qint64 integer(int column, bool *ok) const override
    {
        bool good = true;
        const std::optional<qint64> n = optInteger(column, &good);
        if (ok)
            *ok = good && n.has_value();
        return n.value_or(0);
    }
    std::optional<qint64> optInteger(int column, bool *ok) const override
    {
        bool good = true;
        std::optional<qint64> n;
        sqlite3_value *v = at(column);
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: n = sqlite3_value_int64(v); break;
        case SQLITE_FLOAT: n = static_cast<qint64>(std::trunc(sqlite3_value_double(v))); break;
        case SQLITE_TEXT: n = textOf(v).value_or(QString()).toLongLong(&good); break;
        default: n = 0; good = false; break;
        }
        if (ok)
            *ok = good;
        return n;
    }
    QString text(int column) const override
    {
        std::optional<QString> t = optText(column);
        return t ? std::move(*t) : QString("");
    }
    std::optional<QString> optText(int column) const override { return textOf(at(column)); }
    QVariant value(int column) const override
    {
        sqlite3_value *v = at(column);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return QVariant::fromValue<qlonglong>(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return sqlite3_value_double(v);
        case SQLITE_TEXT: return textOf(v).value_or(QString(""));
        case SQLITE_BLOB: {
            const void *blob = sqlite3_value_blob(v);
            return QByteArray(static_cast<const char *>(blob), sqlite3_value_bytes(v));
        }
        default: return {};
        }
    }

private:
    sqlite3_value *at(int column) const { return sqlite3_column_value(_st, column); }

    // Repeated texts are decoded once and shared (see TextKeeper).
    std::optional<QString> textOf(sqlite3_value *v) const
    {
        // A NULL value has no text pointer; any other value (an empty text included) has one.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
        if (!bytes)
            return std::nullopt;
        return _texts.text(std::string_view(bytes, std::size_t(sqlite3_value_bytes(v))));
    }

    sqlite3_stmt *_st;
    mutable TextKeeper _texts;
};

struct Finalize {
    sqlite3_stmt *st = nullptr;
    ~Finalize() { sqlite3_finalize(st); }
};

int bindSqlite(sqlite3_stmt *st, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return value.typeId() == QMetaType::QString ? sqlite3_bind_text(st, index, "", 0, SQLITE_STATIC)
                                                    : sqlite3_bind_null(st, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return sqlite3_bind_int64(st, index, value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return sqlite3_bind_int64(st, index, static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// Runs the query on the connection and hands each row to the callback; failed(what) raises the
// error of a failed call.
template <class Failed>
void stepRows(sqlite3 *db, const QString &sql, const QVariantList &values, const std::function<void(const SqlRow &)> &row,
              Failed failed)
{
    Finalize statement;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement.st, nullptr) != SQLITE_OK)
        failed("Statement refused");
    for (int i = 0; i < values.size(); ++i)
        if (bindSqlite(statement.st, i + 1, values[i]) != SQLITE_OK)
            failed("Value refused");
    SqliteRow current(statement.st);
    for (;;) {
        const int step = sqlite3_step(statement.st);
        if (step == SQLITE_DONE)
            return;
        if (step != SQLITE_ROW)
            failed("Statement failed");
        row(current);
    }
}

// A double-quoted word that names no column would otherwise be read as a text.
void refuseQuotedTexts(sqlite3 *db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
}

bool inWalMode(sqlite3 *db)
{
    Finalize statement;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement.st, nullptr) != SQLITE_OK ||
        sqlite3_step(statement.st) != SQLITE_ROW)
        return true; // not known: taken as the mode in which a lock does not hold writers back
    const auto *mode = reinterpret_cast<const char *>(sqlite3_column_text(statement.st, 0));
    return !mode || sqlite3_stricmp(mode, "wal") == 0;
}

} // namespace

SqlSession::SqlSession(ConnectionSettings settings, QString connectionName)
    : _settings(std::move(settings)), _name(std::move(connectionName))
{
}

SqlSession::~SqlSession()
{
    // A session that outlives the application object (one held by a static at exit) leaves its
    // connection to the ending process: Qt's list of connections may already be gone, and the
    // database file has nothing unwritten (every change is committed when it is made).
    if (!QCoreApplication::instance()) {
        (void)_sideThreads.release(); // its idle threads end with the process
        return;
    }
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
            if (!_fileIdentity.isEmpty() && fileIdentity(_settings.sqliteFile).isEmpty())
                throw ConnectionError(QStringLiteral("The database file %1 no longer exists").arg(_settings.sqliteFile), true);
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
    if (sqlite3 *handle = sqliteHandle()) {
        refuseQuotedTexts(handle);
        _fileIdentity = fileIdentity(_settings.sqliteFile); // "" until the file is first written
    }
}

void SqlSession::dropIfFileReplaced()
{
    if (!_open || provider() != PrismaProvider::sqlite)
        return;
    const QString now = fileIdentity(_settings.sqliteFile);
    if (_fileIdentity.isEmpty()) {
        _fileIdentity = now;
        return;
    }
    if (now != _fileIdentity)
        close();
}

sqlite3 *SqlSession::sqliteHandle() const
{
    if (provider() != PrismaProvider::sqlite || !QSqlDatabase::contains(_name))
        return nullptr;
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void SqlSession::beginJob()
{
    _jobCommitted = false;
    _locksLost = false;
}

void SqlSession::close()
{
    _locksLost = _locksLost || !_fileLocks.empty() || !_serverLocks.isEmpty();
    _fileLocks.clear(); // unlocks them
    _serverLocks.clear(); // the server lets them go with the connection
    _inTransaction = false;
    closeSides();
    if (QSqlDatabase::contains(_name)) {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    _open = false;
}

QString SqlSession::serverLockName(const QString &name)
{
    // Server locks are named for the whole server: the name holds the database's, hashed to
    // stay within the server's limit on lock names.
    const auto rows = queryRows(QStringLiteral("SELECT CONCAT('ostrand:', LEFT(SHA2(CONCAT(DATABASE(), ':', ?), 256), 40)) AS n"),
                                {name});
    return rows.value(0).value(QStringLiteral("n")).toString();
}

void SqlSession::lock(const QString &name, std::chrono::milliseconds wait)
{
    if (!_open)
        throw ConnectionError(QStringLiteral("The database connection is not open"), false);
    const double seconds = std::max<double>(0.0, double(wait.count()) / 1000.0);
    if (provider() == PrismaProvider::mysql) {
        if (_serverLocks.contains(name))
            return;
        const QString key = serverLockName(name);
        const auto rows = queryRows(QStringLiteral("SELECT GET_LOCK(?, ?) AS got"), {key, seconds});
        const QVariant got = rows.value(0).value(QStringLiteral("got"));
        if (got.isNull() || got.toLongLong() != 1)
            throw StoreError(QStringLiteral("The database is busy: another program still holds its %1 lock after %2 s")
                                 .arg(name)
                                 .arg(seconds));
        _serverLocks.append(name);
        return;
    }
    if (_fileLocks.count(name))
        return;
    auto file = std::make_unique<QLockFile>(_settings.sqliteFile + QStringLiteral(".") + name + QStringLiteral(".lock"));
    file->setStaleLockTime(0); // only a lock whose program has ended is taken over
    if (!file->tryLock(int(wait.count()))) {
        const QLockFile::LockError error = file->error();
        throw StoreError(error == QLockFile::LockFailedError
                             ? QStringLiteral("The database is busy: another program still holds its %1 lock after %2 s")
                                   .arg(name)
                                   .arg(seconds)
                             : QStringLiteral("The %1 lock beside the database cannot be made (%2)").arg(name, _settings.sqliteFile));
    }
    _fileLocks.emplace(name, std::move(file));
}

void SqlSession::unlock(const QString &name)
{
    _fileLocks.erase(name);
    if (!_serverLocks.removeAll(name) || !_open)
        return;
    const QString key = serverLockName(name);
    queryRows(QStringLiteral("SELECT RELEASE_LOCK(?) AS released"), {key});
}

QString SqlSession::quote(const QString &identifier) const
{
    return QLatin1Char('`') + QString(identifier).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

void SqlSession::fail(const QString &what, const QSqlError &error)
{
    const QString message = what + QStringLiteral(": ") + errorText(error);
    if (provider() == PrismaProvider::sqlite) {
        if (sqlite3 *db = sqliteHandle())
            failSqlite(message, db);
        throw StoreError(message);
    }
    if (isConnectionLoss(error.nativeErrorCode())) {
        close(); // the next job opens a fresh connection
        throw ConnectionError(QStringLiteral("The connection to the database was lost (") + _settings.describe() +
                                  QStringLiteral("): ") + message,
                              false);
    }
    if (isDuplicate(error.nativeErrorCode()))
        throw DuplicateError(message);
    throw StoreError(message);
}

void SqlSession::failSqlite(const QString &message, sqlite3 *db)
{
    const int code = sqlite3_extended_errcode(db);
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DuplicateError(message);
    const int primary = code & 0xff;
    if (primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        close(); // the next job opens the file again (it may be writable again, or back)
        throw ConnectionError(QStringLiteral("The database file cannot be used (") + _settings.describe() +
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
    if (!_inTransaction)
        _jobCommitted = true; // a statement outside a transaction takes effect at once
    const QVariant id = query.lastInsertId();
    if (id.isValid())
        _lastInsertId = id.toLongLong();
    return query.numRowsAffected();
}

void SqlSession::forEachRow(const QString &sql, const QVariantList &values, const std::function<void(const SqlRow &)> &row)
{
    if (provider() == PrismaProvider::sqlite && forEachSqliteRow(sql, values, row))
        return;
    QSqlQuery query(database());
    prepareAndRun(query, sql, values);
    const QueryRow current(query);
    while (query.next())
        row(current);
    if (query.lastError().isValid())
        fail(QStringLiteral("Reading rows failed"), query.lastError());
}

bool SqlSession::forEachSqliteRow(const QString &sql, const QVariantList &values, const std::function<void(const SqlRow &)> &row)
{
    if (!_open)
        throw ConnectionError(QStringLiteral("The database connection is not open"), false);
    sqlite3 *db = sqliteHandle();
    if (!db)
        return false;
    auto failed = [this, db](const char *what) {
        failSqlite(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))), db);
    };
    stepRows(db, sql, values, row, failed);
    return true;
}

void SqlSession::readBeside(const std::vector<SideRead> &sides, const std::function<void()> &here)
{
    if (!_open)
        throw ConnectionError(QStringLiteral("The database connection is not open"), false);
    auto readHere = [this](const SideRead &side) {
        side.start();
        forEachRow(side.sql, side.values, side.row);
    };
    sqlite3 *db = sqliteHandle();
    if (!db || _inTransaction || sides.empty() || inWalMode(db)) {
        here();
        for (const SideRead &side : sides)
            readHere(side);
        return;
    }
    auto run = [this, db](const char *sql, const char *what) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            failSqlite(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))), db);
    };
    // A read transaction whose shared lock is taken at once and held until the side readings
    // have ended: no writer can commit between them.
    run("BEGIN DEFERRED; SELECT count(*) FROM sqlite_schema", "Cannot begin a reading");
    try {
        // The side connections are out of the session while they read: a failure here that
        // closes this connection (and with it the side ones) leaves them to this function.
        std::vector<sqlite3 *> handles(sides.size(), nullptr);
        for (sqlite3 *&handle : handles) {
            if (!_sides.empty()) {
                handle = _sides.back();
                _sides.pop_back();
            } else {
                handle = openSide();
            }
        }
        if (!_sideThreads) {
            _sideThreads = std::make_unique<QThreadPool>();
            _sideThreads->setExpiryTimeout(-1);
        }
        _sideThreads->setMaxThreadCount(std::max(_sideThreads->maxThreadCount(), int(sides.size())));
        std::vector<std::promise<void>> done(sides.size());
        std::vector<std::future<void>> ends;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            ends.push_back(done[i].get_future());
            _sideThreads->start([sideDb = handles[i], &side = sides[i], &sideDone = done[i]] {
                try {
                    if (!sideDb)
                        throw StoreError(QStringLiteral("A side connection cannot be opened"));
                    side.start();
                    stepRows(sideDb, side.sql, side.values, side.row, [sideDb](const char *what) {
                        throw StoreError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(sideDb))));
                    });
                    sideDone.set_value();
                } catch (...) {
                    sideDone.set_exception(std::current_exception());
                }
            });
        }
        try {
            here();
        } catch (...) {
            for (std::size_t i = 0; i < sides.size(); ++i) {
                ends[i].wait(); // the side readings use the caller's callbacks
                sqlite3_close(handles[i]);
            }
            throw;
        }
        std::vector<bool> sideRead(sides.size(), true);
        for (std::size_t i = 0; i < sides.size(); ++i) {
            try {
                ends[i].get();
            } catch (const std::exception &e) {
                sideRead[i] = false;
                LogUtils::d(QStringLiteral("A side reading failed and is read on the store connection: ")
                            + QString::fromUtf8(e.what()));
            } catch (...) {
                sideRead[i] = false;
                LogUtils::d(QStringLiteral("A side reading failed and is read on the store connection"));
            }
            if (sideRead[i] && _open)
                _sides.push_back(handles[i]); // kept for the next reading
            else
                sqlite3_close(handles[i]); // opened afresh next time
        }
        for (std::size_t i = 0; i < sides.size(); ++i)
            if (!sideRead[i])
                readHere(sides[i]);
        run("COMMIT", "Cannot end a reading");
    } catch (...) {
        if (sqlite3 *still = sqliteHandle()) // (a failure may have closed the connection)
            sqlite3_exec(still, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

sqlite3 *SqlSession::openSide() const
{
    const QByteArray path = QFile::encodeName(_settings.sqliteFile);
    sqlite3 *opened = nullptr;
    if (sqlite3_open_v2(path.constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(opened);
        return nullptr;
    }
    refuseQuotedTexts(opened);
    return opened;
}

void SqlSession::closeSides()
{
    for (sqlite3 *side : _sides)
        sqlite3_close(side);
    _sides.clear();
}

QList<QVariantMap> SqlSession::queryRows(const QString &sql, const QVariantList &values)
{
    QList<QVariantMap> rows;
    forEachRow(sql, values, [&rows](const SqlRow &current) {
        QVariantMap row;
        for (int i = 0; i < current.count(); ++i)
            row.insert(current.name(i), current.value(i));
        rows.append(row);
    });
    return rows;
}

void SqlSession::begin()
{
    if (!_open)
        throw ConnectionError(QStringLiteral("The database connection is not open"), false);
    QSqlDatabase db = database();
    if (provider() == PrismaProvider::sqlite) {
        // Takes the database's write lock at once: a transaction that reads and then writes
        // cannot lose its upgrade to another program's writer.
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            fail(QStringLiteral("Cannot begin a transaction"), query.lastError());
    } else if (!db.transaction()) {
        fail(QStringLiteral("Cannot begin a transaction"), db.lastError());
    }
    _inTransaction = true;
}

void SqlSession::commit()
{
    _jobCommitted = true; // from here on, whether it took effect is not known for sure
    _inTransaction = false;
    QSqlDatabase db = database();
    if (provider() == PrismaProvider::sqlite) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("COMMIT"))) {
            const QSqlError error = query.lastError();
            query.finish();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            fail(QStringLiteral("Cannot commit"), error);
        }
    } else if (!db.commit()) {
        fail(QStringLiteral("Cannot commit"), db.lastError());
    }
}

void SqlSession::rollback()
{
    _inTransaction = false;
    if (!_open)
        return;
    QSqlDatabase db = database();
    if (provider() == PrismaProvider::sqlite)
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    else
        db.rollback();
}

} // namespace orm
