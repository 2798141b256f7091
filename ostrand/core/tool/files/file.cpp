#include "core/tool/files/file.h"

#include "core/tool/error_hooks.h"
#include "core/tool/log_utils.h"

namespace file {
namespace {
std::shared_ptr<engine::FileDialogs> &installed()
{
    static std::shared_ptr<engine::FileDialogs> dialogs;
    return dialogs;
}
} // namespace

void setFileDialogs(std::shared_ptr<engine::FileDialogs> dialogs) { installed() = std::move(dialogs); }

std::shared_ptr<engine::FileDialogs> fileDialogs() { return installed(); }

namespace {
// Without the host's dialog service no dialog can be shown: said in the log, answered as a
// cancelled dialog.
bool available(const std::shared_ptr<engine::FileDialogs> &dialogs)
{
    if (!dialogs)
        debug_log::debugLog(QStringLiteral("no file dialog service: the dialog cannot be shown"));
    return dialogs != nullptr;
}
} // namespace

QCoro::Task<std::optional<QString>> pickSavePath(QString extension)
{
    const auto dialogs = fileDialogs();
    if (!available(dialogs))
        co_return std::nullopt;
    co_return co_await dialogs->pickSavePath(extension);
}

QCoro::Task<QStringList> pickFilePaths(PickOptions options)
{
    const auto dialogs = fileDialogs();
    if (!available(dialogs))
        co_return QStringList{};
    QStringList paths = co_await dialogs->pickFilePaths(options.extensions, options.multiple);
    paths.removeAll(QString());
    co_return paths;
}

QCoro::Task<QString> importFile(QStringList extensions)
{
    try {
        // A named value, not a temporary: g++ 12 destroys an aggregate temporary of a co_await
        // expression twice.
        const PickOptions single{.extensions = extensions, .multiple = false};
        const QStringList paths = co_await pickFilePaths(single);
        co_return paths.isEmpty() ? QString() : paths.first();
    } catch (...) {
        debug_log::debugLog(QStringLiteral("importFile error: ") + error_hooks::describeCurrentException());
    }
    co_return QString();
}

} // namespace file
