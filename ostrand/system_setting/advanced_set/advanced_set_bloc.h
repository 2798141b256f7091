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
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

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
    // the dialog (progressDialogRequested). Raises when a device has not exactly one row.
    void showCustomDialog(const QString &type, const QString &path);
    // The progress dialog opened last (each showCustomDialog opens a new one).
    int dialogGeneration() const { return _dialogGeneration; }
    // That progress dialog was closed: its rows are gone, their polls go on without them. A
    // dialog that is no longer the last one changes nothing.
    void closeProgressDialog(int generation);
    // Whether a finished download of this kind restarts the printer.
    bool isDiyRestartType(const QString &kind) const;
    // Sends do "reset_printer" to the printer (nothing for an empty printer id).
    QCoro::Task<void> restartPrinter(QString printerId, QString kind);

    // The polls still running (rows and load steps).
    int runningPolls() const;

    void setCloudDialogOpener(CloudDialogOpener opener) { _cloudDialogOpener = std::move(opener); }

signals:
    void stateChanged();
    void progressDialogRequested();

private:
    struct RowPoll;
    static QCoro::Task<void> progressTick(QPointer<AdvancedSetBloc> bloc, std::shared_ptr<RowPoll> poll);

    void publish();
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
    void showRow(const RowPoll &poll);

    AdvancedSetState _state;
    QList<update_kinds::UpdatePanel> _panels;
    int _dialogGeneration = 0;
    QList<std::shared_ptr<RowPoll>> _polls;
    CloudDialogOpener _cloudDialogOpener;
};
