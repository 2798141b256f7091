#pragma once
// The open and save dialogs the pages use. They go through the platform's file-dialog service
// (engine::FileDialogs): the one the host registered, or the app's own Qt dialogs when none
// was; tests install a fake. All calls are asynchronous (the event loop runs while a dialog is
// open) and report cancelling as a value, never as an error.
#include "engine/plugins/file_dialogs.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace file {

// Installs the dialog service: the host's plug-in (set at start-up) or a fake in tests;
// without one a dialog answers as cancelled and the log says why.
void setFileDialogs(std::shared_ptr<engine::FileDialogs> dialogs);
// The dialog service in use.
std::shared_ptr<engine::FileDialogs> fileDialogs();

// The save dialog restricted to files of one extension (without the dot): the chosen path as
// the dialog gives it, or no value when cancelled. Raises what the dialog service raises.
QCoro::Task<std::optional<QString>> pickSavePath(QString extension);

struct PickOptions {
    QStringList extensions; // without dots; empty: any file
    bool multiple = false;
};
// The open dialog: the chosen paths in dialog order, empty paths left out; an empty list when
// cancelled. Raises what the dialog service raises.
QCoro::Task<QStringList> pickFilePaths(PickOptions options = {});

// The first path chosen in a single-choice open dialog, or the empty text when nothing was
// chosen. Never raises: a failure goes to the debug log and gives the empty text.
QCoro::Task<QString> importFile(QStringList extensions);

} // namespace file
