#pragma once
// The file-dialog service drawn with Qt's QFileDialog (the system's dialog where the platform
// has one). Each dialog is window-modal over the active window and awaited without a nested
// event loop.
#include "engine/plugins/file_dialogs.h"

class QtFileDialogs final : public engine::FileDialogs {
public:
    QCoro::Task<QStringList> pickFilePaths(QStringList extensions, bool multiple) override;
    QCoro::Task<std::optional<QString>> pickSavePath(QString extension) override;

    // The name filter for a list of extensions without dots: "*.p12 *.pfx".
    static QString nameFilter(const QStringList &extensions);
};
