#pragma once
// The state holder of the firmware and file update centre: it reads the model's update
// configuration once, keeps the chosen files (the printer firmware and font paths optionally
// remembered in the preferences), queries the firmware version of the first device, and starts
// downloads of one file to the whole batch: one task per device that hands the file to the
// print service, then a progress dialog whose rows poll each device once a second (and, for
// screen and Bluetooth files, a load step).
//
// Everything runs on the GUI event loop. `busy` keeps a second start, file dialog, web-file
// batch or cloud look-up from beginning while one runs. Expected failures are toasts and log
// lines; no operation raises to its caller (errors go to the debug log).
#include "core/tool/device/async_task.h"
#include "system_setting/advanced_set/advanced_set_state.h"
#include "system_setting/advanced_set/update_kinds.h"

#include <QMap>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace progress_poll {
class PeriodicPoll;
}

class AdvancedSetBloc : public QObject {
    Q_OBJECT
public:
    using Kind = update_kinds::Kind;
    // Opens the cloud dialog by machine type (proposed type, look-up address) and gives its
    // result: [saved path, machine type], or none when closed.
    using CloudDialogOpener = std::function<QCoro::Task<std::optional<QStringList>>(QString, QString)>;

    // Reads the configuration of the model in use and restores the remembered paths.
    explicit AdvancedSetBloc(QObject *parent = nullptr);
    ~AdvancedSetBloc() override;

    const AdvancedSetState &state() const { return _state; }
    // Reads the configuration again when the model in use has another one than the one read
    // (a model chosen without a printer, another printer connected): true when it changed, and
    // the panels are then those of the new configuration.
    bool followConfiguration();
    const QList<update_kinds::UpdatePanel> &panels() const { return _panels; }
    std::optional<update_kinds::UpdatePanel> panel(Kind kind) const;

    // The file chooser for a chooser index (1 printer firmware, 2 Wi-Fi, 3 font, 5 screen
    // firmware, 6 screen resource, 7 Bluetooth).
    QCoro::Task<void> importFile(int index);
    // A file dropped onto a drop field (taken also while busy).
    void dropFile(Kind kind, const QString &path);
    // The start button of a panel other than the web-file panel.
    QCoro::Task<void> startPanel(Kind kind);
    // Starts the download of one file to the batch. vidPidMap: serial number -> USB descriptor.
    QCoro::Task<void> fileDownLoad(QString path, QString type, QString method, QMap<QString, QString> vidPidMap = {});
    // Reads the firmware version of the first device of the batch.
    QCoro::Task<void> queryFirmwareVersion();

    // One device's part of a download: the "FileDownLoad" request. Codes [0] when accepted.
    // Raises download_request::ConfigError when the configuration lacks a required key.
    QCoro::Task<SinglePrinterTaskResult> downAsyncTask(SinglePrinterTaskParams params);
    // Builds the progress rows of the batch and starts their polls; then asks the page to open
    // the dialog (progressDialogRequested). A device in refused (device id -> reason) did not
    // take the file: its row ends at once, failed with that reason. Raises when a device has
    // not exactly one row.
    void showCustomDialog(const QString &type, const QString &path, const QMap<qint64, QString> &refused = {});
    // How long a row waits for its download (or load step) to end before it fails.
    static constexpr std::chrono::seconds rowTimeLimit{300};
    // The progress dialog opened last (each showCustomDialog opens a new one).
    int dialogGeneration() const { return _dialogGeneration; }
    // That progress dialog was closed: its rows are gone, their polls go on without them. A
    // dialog that is no longer the last one changes nothing.
    void closeProgressDialog(int generation);
    // Whether a finished download of this kind restarts the printer.
    bool isDiyRestartType(const QString &kind) const;
    // Sends do "reset_printer" to the printer (nothing for an empty printer id).
    QCoro::Task<void> restartPrinter(QString printerId, QString kind);

    // The cloud look-up (the cloud button of the printer firmware panel, with its method):
    // identifies a device of the batch, fetches its firmware from the cloud and downloads it to
    // the batch.
    QCoro::Task<void> cloudFileDownLoad(QString method);
    // "sn", "printerId", "model" of each listed device that is selected, open and has a serial
    // number, in device-list order.
    using PrinterDetail = QMap<QString, QString>;
    QList<PrinterDetail> getConnectedSelectedPrinterDetail() const;
    // "printerid", "sn", "machineCode", "machineType", "version" of the first device that
    // gives all four values; else only a machine type (and its printer id); else empty.
    using Identification = QMap<QString, QString>;
    QCoro::Task<Identification> getFirstValidMachineCode(QList<PrinterDetail> details);
    QCoro::Task<void> downloadByMachineCode(QString machineCode, QString method, QString version,
                                            QString machineType, QString serialNumber);
    QCoro::Task<void> downloadByMachineType(QString method, QString machineType);

    // The web-file panel. Files are kept in the order chosen, without repeats; a batch runs on
    // its own copy of the list.
    QCoro::Task<void> addWebFiles();
    void removeWebFile(int index);
    void clearWebFiles();
    static QString getFileNameFromPath(const QString &path);
    // The text of the web path field: "", one file's name, or "<n> files".
    QString buildWebPathDisplayString() const;
    // The tooltip of that field: every listed path, one per line (or the dropped path).
    QString webPathToolTip() const;
    // The "down" button: one file goes the way of every other kind, several as a batch of
    // their own (one file after another, each to one device after another).
    QCoro::Task<void> startWebFileDownload();
    QCoro::Task<void> downloadWebFilesSequentially(QStringList files, QString method);
    QCoro::Task<QList<WebFileFailedRecord>> downloadSingleFileToAllPrinters(QString copyPath, QString fileName,
                                                                            QString method);
    // Up to six requests, 500 ms apart, each followed by its progress poll.
    QCoro::Task<bool> downloadToPrinterWithRetry(QString printerId, QString copyPath, QString method);
    // Polls "GetProcess" once a second until done (true), a failure or 300 s (false).
    static QCoro::Task<bool> pollProgressForPrinter(QString printerId);
    // Opens the batch dialog (webDialogRequested) for n files.
    void showWebMultiProgressDialog(int n);
    // The batch dialog was closed (only possible in its end state).
    void closeWebDialog();

    // The polls still running (rows and load steps).
    int runningPolls() const;

    void setCloudDialogOpener(CloudDialogOpener opener) { _cloudDialogOpener = std::move(opener); }

signals:
    void stateChanged();
    void progressDialogRequested();
    void webDialogRequested();

private:
    struct RowPoll;
    static QCoro::Task<void> progressTick(QPointer<AdvancedSetBloc> bloc, std::shared_ptr<RowPoll> poll);

    void publish();
    // The page is busy while the devices are connected again and body runs after it (not when
    // the page is gone by then); a raise of either is logged after logPrefix.
    QCoro::Task<void> whileBusyAfterReconnect(QString logPrefix, std::function<QCoro::Task<void>()> body);
    // The file download on every printer of the batch, and the cloud firmware download for the
    // batch's first printer with a machine code (nothing for an empty batch).
    QCoro::Task<void> downloadToBatch(QString path, QString type, QString method, QMap<QString, QString> vidPidMap);
    QCoro::Task<void> cloudDownloadToBatch(QString method);
    void getUpdateParam();
    void restorePrinterFirmwarePath();
    void restoreVectorFontPath();
    void savePrinterFirmwarePath();
    void saveVectorFontPath();
    QString *pathField(int chooserIndex);
    QString *pathOfKind(Kind kind);

    void setTimerProgress(const std::shared_ptr<RowPoll> &poll);
    QCoro::Task<void> btFirmwareApplyLoad(std::shared_ptr<RowPoll> poll);
    void setTimerBtLoadProgress(const std::shared_ptr<RowPoll> &poll);
    void endPoll(const std::shared_ptr<RowPoll> &poll);
    // Ends a row as failed: its status says so, with the reason.
    void failRow(const std::shared_ptr<RowPoll> &poll, const QString &failure, const QString &reason);
    void showRow(const RowPoll &poll);

    AdvancedSetState _state;
    nlohmann::ordered_json _readConfiguration; // the "UpdateParam" and "FileParam" read last
    QList<update_kinds::UpdatePanel> _panels;
    int _dialogGeneration = 0;
    QList<std::shared_ptr<RowPoll>> _polls;
    CloudDialogOpener _cloudDialogOpener;
};
