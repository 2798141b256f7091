#pragma once
// The system's open and save dialogs. Both are asynchronous: the event loop keeps running while
// a dialog is open. Cancelling is an answer (empty list / no value), not an error.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {

class FileDialogs {
public:
    static constexpr const char *kPluginName = "file_selector";
    virtual ~FileDialogs() = default;

    // The chosen files in dialog order (empty paths left out), restricted to the extensions
    // (without dots) when the list is not empty; several files when multiple is true.
    virtual QCoro::Task<QStringList> pickFilePaths(QStringList extensions, bool multiple) = 0;

    // The chosen save path as the dialog returns it, restricted to the one extension; no value
    // when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickSavePath(QString extension) = 0;
};

} // namespace engine
