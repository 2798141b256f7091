#pragma once
// Downloading a file into the storage of every printer of the batch (images, templates, auto
// templates, fonts): the "..." and "down" buttons of the file management panel.
//
// The request of each kind comes from the model's "FileParam" group of that kind (download
// type, method and prefix flag by FunctionType, package length, the custom "diy" values);
// images handled as ESC/POS NV graphics go with the receipt-printer image download. When every
// printer has accepted the file, a dialog shows one progress row per printer that accepted it,
// fed by polling "GetProcess" once a second, one poll at a time per row (a poll still waiting
// for its answer lets the next second pass); a row that has not finished within
// rowTimeLimit ends as failed. When every row has ended, the kind's stored files are listed
// again and, when the group asks for it, every printer is restarted. The dialog's close
// control always closes it: its polls end with it, without the follow-up.
//
// Everything runs on the GUI event loop. The actions report with toasts and never raise.
#include "device_tools/admin_tools/printer_storage_manager.h"

#include "core/tool/device/async_task.h"
#include "core/tool/files/progress_file.h"
#include "system_setting/advanced_set/download_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "ui_kit/info_list.h"
#include "ui_kit/widget_dialog.h"

namespace stored_file_download {

using Json = nlohmann::ordered_json;

// What one printer is sent for a kind: the receipt-printer image download
// (promise::downLoadPosImageFile), or the "FileDownLoad" request of file, whose path is the
// printer's copy of the chosen file, filled in when it is sent.
struct Request {
    bool posImage = false;
    download_request::FileDownloadRequest file;
};

// The request of a kind value ("图片", "模板", "自动模板", "字体下载") from the model's
// "FileParam" and the printer language (used by images of FunctionType 10). Raises
// download_request::ConfigError for a custom download that lacks one of its values, or a value
// of the wrong type; std::invalid_argument for another kind value.
// language: the instruction set; printerLanguage: the language the printer reported (empty
// when not known). A label-language printer never gets the ESC/POS image download: with image
// FunctionType 9 the request is refused (std::invalid_argument), with 10 its own language is
// the method.
Request requestFor(const QString &kind, const Json &fileParam, const QString &language,
                   const QString &printerLanguage = QString());

} // namespace stored_file_download

class StoredFileDownload : public QObject {
    Q_OBJECT
public:
    struct Row {
        ProgressFile file;
        bool running = false;
    };

    explicit StoredFileDownload(PrinterStorageManager *manager, QObject *parent = nullptr);

    // The "..." button: the file to download.
    QCoro::Task<void> _chooseFileType();
    // The "down" button.
    QCoro::Task<void> _downFileManage();
    // The download on one printer: codes {0} when it accepted the file, empty otherwise.
    QCoro::Task<SinglePrinterTaskResult> downAsyncTask(qint64 deviceId);
    // The progress dialog and its polls, one row per printer (device ids) that accepted the file.
    void _showCustomDialog(const QList<qint64> &deviceIds);
    // How long a row may run before it ends as failed.
    static constexpr std::chrono::seconds rowTimeLimit{300};
    // After every row has ended: the kind's files listed again, the printers restarted when the
    // group says so.
    QCoro::Task<void> getALlAndRestart(QString groupName, QString listName);

    const QList<Row> &progressList() const { return _progressList; }
    WidgetDialog *dialog() const { return _dialog; }
    const QList<QPointer<InsProgress>> &bars() const { return _bars; }
    // Rows whose poll still runs.
    int runningPolls() const;

signals:
    void followUpDone();

private:
    struct Poll;
    QCoro::Task<void> tick(std::shared_ptr<Poll> poll);
    void endRow(const std::shared_ptr<Poll> &poll);
    // Stops every poll of the current dialog; none of them will complete its row.
    void endPolls();
    void showRow(int index);

    QPointer<PrinterStorageManager> _manager;
    QList<Row> _progressList;
    QPointer<WidgetDialog> _dialog;
    QList<QPointer<InsProgress>> _bars;
    QList<std::shared_ptr<Poll>> _polls;
    int _generation = 0;
    int _pending = 0; // rows of the current dialog still polling
    std::optional<PrinterStorageManager::Kind> _followUp;
};
