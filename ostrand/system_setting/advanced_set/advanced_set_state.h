#pragma once
// The state of the firmware and file update centre: chosen paths, the last firmware version
// read, the rows of the open progress dialog, the web-file batch and the page's busy guard.
// A plain value: the state holder (AdvancedSetBloc) publishes a new one after every change.
#include "core/tool/files/progress_file.h"
#include "orm/update_param.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// One failure of a web-file batch: the file's name (without folders) and the model of the
// device that did not get it ("unknown" without a device row), or "file not found" /
// "cache error" for a file that was not sent at all.
struct WebFileFailedRecord {
    QString fileName;
    QString detail;
    bool operator==(const WebFileFailedRecord &) const = default;
};

struct AdvancedSetState {
    QString firmwarePath;
    QString wifiFirmwarePath;
    QString fontPath;
    QString webFilePath;        // the web file last dropped; used when webPathList is empty
    QString screenFirmwarePath;
    QString screenResourcePath;
    QString btFirmwarePath;
    QString firmwareVersion;

    QStringList webPathList;    // chosen web files, in order, without repeats
    QList<WebFileFailedRecord> webFailedRecords;
    bool isWebDownloading = false;
    bool webDownloadFinished = false;
    int webTotalCount = 0;
    int webCurrentIndex = 0;    // 1-based number of the file being sent; 0 before the first
    int webSuccessCount = 0;
    QString webCurrentFileName;

    // The model's "UpdateParam" block; none when the model has none or it is malformed.
    std::optional<orm::UpdateParam> updateParam;
    // The model's "FileParam" block ({} when absent).
    nlohmann::ordered_json fileConfig = nlohmann::ordered_json::object();

    // Rows of the open progress dialog (empty while none is open).
    QList<ProgressFile> progressList;

    // A file dialog, a download start, a web-file batch or a cloud look-up is running.
    bool busy = false;
};
