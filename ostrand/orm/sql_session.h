#pragma once
// The database connection as the worker thread sees it: opening and closing, and statements
// run as prepared statements with bound values (no value is ever written into SQL text).
// Used only on the thread of the DbWorker that owns it. Every failure raises a StoreError;
// a failure of the connection itself raises a ConnectionError.
#include "orm/connection_settings.h"
#include "orm/sql_row.h"
#include "orm/store_error.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

class QLockFile;
class QThreadPool;
struct sqlite3;
class QSqlError;
class QSqlQuery;

namespace orm {

// The database could not be opened, the connection broke during a statement, or (SQLite) the
// database file cannot be read or written (read-only, moved or deleted, unreadable).
// definitive: the server refused for good (wrong user or password, no such database) or the
// file is gone, so trying again at once cannot help.
class ConnectionError : public StoreError {
public:
    ConnectionError(const QString &message, bool definitive) : StoreError(message), _definitive(definitive) {}
    bool definitive() const { return _definitive; }

private:
    bool _definitive;
};

class SqlSession {
public:
    SqlSession(ConnectionSettings settings, QString connectionName);
    // Closes the connection and removes it from the driver's registry.
    ~SqlSession();
    SqlSession(const SqlSession &) = delete;
    SqlSession &operator=(const SqlSession &) = delete;

    const ConnectionSettings &settings() const { return _settings; }
    PrismaProvider provider() const { return _settings.provider; }
    bool isOpen() const { return _open; }

    // One attempt: open the connection and check it with a trivial query. On SQLite the
    // connection reads a double-quoted word as a name only, never as a text, so a name that does
    // not exist is an error. A SQLite database file that is gone (deleted or moved since this
    // session first opened it) is not made anew: that raises a definitive ConnectionError.
    void open();
    void close();
    // SQLite: closes a connection whose file is no longer the one it opened (deleted, moved,
    // or put back as another file), so that the next open() takes the file now at the path.
    void dropIfFileReplaced();

    // An identifier in grave accents (`x`), on both dialects: SQLite takes a word in grave
    // accents only as a name, never as a text.
    QString quote(const QString &identifier) const;

    // Whether the job that began with beginJob() may run again after a ConnectionError: nothing
    // it did can have been committed, and the connection held no lock when it was lost.
    void beginJob();
    bool jobMayRunAgain() const { return !_jobCommitted && !_locksLost; }

    // Values are bound in order; an empty QVariant binds NULL, a text (even a null QString) binds
    // as text.
    // Runs one statement; answers the number of rows it changed.
    qint64 exec(const QString &sql, const QVariantList &values = {});
    // The id the last INSERT of this connection assigned.
    qint64 lastInsertId() const { return _lastInsertId; }
    // Runs a query and hands each row to the callback, in the order the database returns them.
    // (On SQLite the rows are read straight from the connection's statement, which is much
    // faster for long lists than going through QSqlQuery.)
    void forEachRow(const QString &sql, const QVariantList &values, const std::function<void(const SqlRow &)> &row);
    // A query read beside other work (see readBeside): its statement and values, what is done
    // before its rows come (start: it may be called twice, each time the reading begins afresh),
    // and what takes each row.
    struct SideRead {
        QString sql;
        QVariantList values;
        std::function<void()> start;
        std::function<void(const SqlRow &)> row;
    };
    // Runs here() on this connection and reads each side query at the same time on a read-only
    // connection of the same SQLite file of its own, each on a thread of its own; all see the one
    // state of the database (this connection holds its read lock until the side readings have
    // ended, so no writer can commit in between). Returns when all have ended. A side query is
    // read on this connection instead, after here(), where no side connection can serve it that
    // way: MySQL, a SQLite file in WAL mode (where a lock does not hold writers back), a
    // transaction already open, a writer waiting, any failure of the side connection. The side
    // callbacks run on the other threads while here() runs.
    void readBeside(const std::vector<SideRead> &sides, const std::function<void()> &here);
    // Runs a query; every row as column name -> value.
    QList<QVariantMap> queryRows(const QString &sql, const QVariantList &values = {});

    // A named lock of the database, held by this connection until unlock() or until the
    // connection closes, so that work that must not overlap (the migration) runs in one
    // program at a time: on MySQL a lock of the server for this database (GET_LOCK), on SQLite
    // a lock file beside the database file. Waits at most `wait` for a program holding it;
    // raises StoreError when the lock cannot be had.
    void lock(const QString &name, std::chrono::milliseconds wait);
    void unlock(const QString &name);

    // Runs body() in a transaction: committed when it returns, rolled back when it throws.
    template <class F> auto transaction(F body) -> std::invoke_result_t<F>
    {
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    QSqlDatabase database() const;
    void begin();
    void commit();
    void rollback();
    void prepareAndRun(QSqlQuery &query, const QString &sql, const QVariantList &values);
    bool forEachSqliteRow(const QString &sql, const QVariantList &values, const std::function<void(const SqlRow &)> &row);
    [[noreturn]] void fail(const QString &what, const QSqlError &error);

    QString serverLockName(const QString &name);
    sqlite3 *sqliteHandle() const;
    // Raises the error of a failed SQLite call: DuplicateError for a unique key, ConnectionError
    // (after closing the connection) when the file cannot be read or written, else StoreError.
    [[noreturn]] void failSqlite(const QString &message, sqlite3 *db);
    // SQLite: a side connection of the file, read-only (nullptr when it cannot be opened).
    sqlite3 *openSide() const;
    void closeSides();

    ConnectionSettings _settings;
    QString _name;
    std::map<QString, std::unique_ptr<QLockFile>> _fileLocks; // SQLite: the locks held
    QStringList _serverLocks;                                 // MySQL: the locks held
    bool _open = false;
    bool _inTransaction = false;
    bool _jobCommitted = false;
    bool _locksLost = false;
    QString _fileIdentity; // SQLite: the file the connection opened ("" before it exists)
    qint64 _lastInsertId = 0;
    std::vector<sqlite3 *> _sides;             // SQLite: the idle side connections (read-only)
    std::unique_ptr<QThreadPool> _sideThreads; // where the side connections read
};

} // namespace orm
