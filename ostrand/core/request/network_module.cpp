#include "core/request/network_module.h"

#include "core/tool/app_paths.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QLibrary>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace network_module {
namespace {

// How long after the window is up the network library is loaded ahead: past the first frames,
// well before the first request of the login page.
constexpr std::chrono::milliseconds kLoadAheadAfter{300};

struct Loaded {
    const Table *table = nullptr;
    QString error;
};

Loaded load()
{
    // Beside the app library in the program folder; a process that links the library itself
    // (the tests) has it in place under its own name.
    const QStringList names{QDir(AppPaths::programDir()).filePath(QStringLiteral("data/app_network")),
                            QStringLiteral("app_network")};
    QStringList errors;
    for (const QString &name : names) {
        QLibrary library(name);
        if (const auto entry = reinterpret_cast<Entry>(library.resolve(kEntry)))
            return Loaded{entry(), {}};
        errors << library.errorString();
    }
    return Loaded{nullptr, QStringLiteral("the network library could not be loaded: ") + errors.join(QStringLiteral("; "))};
}

} // namespace

const Table *table(QString *error)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] {
        loaded = load();
        if (!loaded.table)
            LogUtils::d(loaded.error);
    });
    if (!loaded.table && error)
        *error = loaded.error;
    return loaded.table;
}

void loadAhead()
{
    QTimer::singleShot(kLoadAheadAfter, [] { QThreadPool::globalInstance()->start([] { table(); }); });
}

} // namespace network_module
