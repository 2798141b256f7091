// Reads the program's SQLite store file while the program runs, read-only, through the SQLite
// library loaded at run time (the whole-program test links nothing but Xlib).
#pragma once

#include <sqlite3.h>

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hosttest {

using StoreRows = std::vector<std::vector<std::string>>;

// The constructor resolves the library's functions once; each query() then opens and closes its
// own connection, so no handle or read lock outlives a call. Copying is disabled because the
// destructor unloads the library, which would leave a copy with dangling function pointers.
class StoreFile {
public:
    StoreFile()
    {
        _library = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!_library)
            return;
        load(_open, "sqlite3_open_v2");
        load(_close, "sqlite3_close_v2");
        load(_timeout, "sqlite3_busy_timeout");
        load(_prepare, "sqlite3_prepare_v2");
        load(_step, "sqlite3_step");
        load(_columns, "sqlite3_column_count");
        load(_text, "sqlite3_column_text");
        load(_finalize, "sqlite3_finalize");
    }
    ~StoreFile()
    {
        if (_library)
            ::dlclose(_library);
    }
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    // dlsym gives null for a missing symbol, so one absent function is enough to make query()
    // return nullopt before it calls anything.
    bool available() const { return _open && _close && _timeout && _prepare && _step && _columns && _text && _finalize; }

    // Every row of a query as texts (NULL as ""), or none when the file or the table is not
    // there (yet) or the store is busy.
    std::optional<StoreRows> query(const std::filesystem::path &file, const std::string &sql) const
    {
        if (!available() || !std::filesystem::exists(file))
            return std::nullopt;
        sqlite3 *db = nullptr;
        if (_open(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed; closing null does nothing.
            _close(db);
            return std::nullopt;
        }
        // Waits up to 2000 ms for a lock held by the running program before a call gives up as
        // busy.
        _timeout(db, 2000);
        sqlite3_stmt *statement = nullptr;
        std::optional<StoreRows> rows;
        // Only the first statement in sql runs, as the tail pointer is null.
        if (_prepare(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            // Set before stepping, so a query that matches nothing yields an empty list, distinct
            // from nullopt.
            rows.emplace();
            int step;
            while ((step = _step(statement)) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < _columns(statement); ++i) {
                    // SQLite owns this text only until the next step or finalize, hence the copy
                    // into row.
                    const unsigned char *text = _text(statement, i);
                    row.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
                }
                rows->push_back(std::move(row));
            }
            // An error after, say, three rows drops those three too: callers never get a partial
            // result.
            if (step != SQLITE_DONE)
                rows.reset();
        }
        _finalize(statement);
        _close(db);
        return rows;
    }

private:
    template <typename Fn>
    void load(Fn &fn, const char *name)
    {
        fn = reinterpret_cast<Fn>(::dlsym(_library, name));
    }

    void *_library = nullptr;
    // decltype is unevaluated, so the header supplies the signatures without creating a link
    // dependency on SQLite.
    decltype(&sqlite3_open_v2) _open = nullptr;
    decltype(&sqlite3_close_v2) _close = nullptr;
    decltype(&sqlite3_busy_timeout) _timeout = nullptr;
    decltype(&sqlite3_prepare_v2) _prepare = nullptr;
    decltype(&sqlite3_step) _step = nullptr;
    decltype(&sqlite3_column_count) _columns = nullptr;
    decltype(&sqlite3_column_text) _text = nullptr;
    decltype(&sqlite3_finalize) _finalize = nullptr;
};

} // namespace hosttest
