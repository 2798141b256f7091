#pragma once
// One row of a download progress dialog. The dialogs own the rows and update them from the
// progress polls.
#include <QString>

struct ProgressFile {
    QString deviceName;   // the device's name from its device record
    double progress = 0.0;
    bool finished = false;
    QString printerId;    // the print service's printer id of the device
    QString type;         // the download kind; empty for image downloads
    QString path;         // the file being sent
    QString statusText;

    // A new row: no progress yet, not finished, status text the translated "downloading".
    static ProgressFile starting(const QString &deviceName, const QString &printerId,
                                 const QString &type, const QString &path);
};
