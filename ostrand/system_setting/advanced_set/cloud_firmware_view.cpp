/*
 * Lets the operator correct a proposed machine type, looks up its firmware in the cloud and hands
 * back the path of the saved file. open() puts the view into a dialog and suspends until a
 * completion is filled, either through the view's finished signal or through the dialog's own. The
 * button's coroutine runs look-up, parsing and download in turn, with _isDownloading blocking a
 * second start. That coroutine can outlive the view, so after its awaits it checks a QPointer
 * before touching members.
 */
#include "system_setting/advanced_set/cloud_firmware_view.h"

#include "core/tool/device/completion.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "system_setting/advanced_set/cloud_firmware.h"
#include "system_setting/advanced_set/update_toasts.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/widget_dialog.h"

#include <QHBoxLayout>

namespace {
// Follows the most recently built view and turns null by itself when that view is destroyed, so no
// destructor has to clear it.
QPointer<CloudFirmwareDialog> g_current;
}

CloudFirmwareDialog::CloudFirmwareDialog(QString machineType, QString cloudUrl, QWidget *parent)
    : QWidget(parent), _machineType(std::move(machineType)), _cloudUrl(std::move(cloudUrl))
{
    auto *row = new QHBoxLayout(this);
    InputWidgetParams params;
    params.label = translate(QStringLiteral("machineType"));
    params.width = 200;
    params.fixedWidth = true;
    params.value = _machineType;
    params.onChanged = [this](const QString &text) { _machineType = text; };
    _input = new InputWidget(std::move(params), this);
    row->addWidget(_input);
    InsButtonParams button;
    button.title = QStringLiteral("downloadAndUpgrade");
    button.onPressed = [this] { spawn(handleDownloadAndUpgrade()); };
    _button = new InsButton(std::move(button), this);
    row->addWidget(_button);
    row->addStretch(1);
    g_current = this;
}

CloudFirmwareDialog *CloudFirmwareDialog::current() { return g_current.data(); }

void CloudFirmwareDialog::redraw()
{
    InsButtonParams p = _button->params();
    p.title = _isDownloading ? QStringLiteral("downloading") : QStringLiteral("downloadAndUpgrade");
    p.disabled = _isDownloading;
    _button->setParams(p);
}

QCoro::Task<void> CloudFirmwareDialog::handleDownloadAndUpgrade()
{
    if (_isDownloading)
        co_return;
    const QString machineType = _machineType.trimmed();
    // This check and the next come before _isDownloading is set, so an early return leaves the
    // button usable.
    if (machineType.isEmpty()) {
        update_toasts::show("machineTypeCannotBeEmpty");
        co_return;
    }
    if (_cloudUrl.isEmpty()) {
        update_toasts::show("cloudUrlNotConfigured");
        co_return;
    }
    _isDownloading = true;
    redraw();
    QPointer<CloudFirmwareDialog> self(this);
    std::optional<QString> saved;
    try {
        LogUtils::d(QStringLiteral("cloud machine type:url ") + _cloudUrl);
        auto lookUp = cloud_firmware_dialog::lookUpByMachineType(_cloudUrl, machineType);
        const nlohmann::ordered_json data = co_await std::move(lookUp);
        const QString address = cloud_firmware_dialog::parseFirmwareDownloadUrlByMachineType(data);
        // For machine type "X1" the fallback name is "X1.bin"; it applies when the address's last
        // part holds no dot.
        auto download = cloud_firmware_dialog::downloadFirmware(address, machineType + QStringLiteral(".bin"));
        saved = co_await std::move(download);
        if (!saved)
            LogUtils::d(QStringLiteral("cloud machine type: down url save file add is null,return"));
    } catch (const cloud_firmware_dialog::ParseFirmwareException &e) {
        // Has to precede catch (...), which would otherwise take this exception too and show the
        // general failure toast instead of its translated message.
        ToastService::showToast(e.message);
    } catch (...) {
        const QString error = error_hooks::describeCurrentException();
        debug_log::debugLog(QStringLiteral("cloud machine type: ") + error);
        update_toasts::downloadException(error);
    }
    if (!self)
        co_return; // the operator closed the dialog meanwhile
    if (saved) {
        // finished makes the handler in open() accept the dialog, so nothing of this object is
        // used after the emit. _isDownloading stays true, which keeps the button disabled while
        // the dialog goes away.
        emit finished({*saved, machineType});
        co_return;
    }
    _isDownloading = false;
    redraw();
}

namespace {

// Takes the completion by value, so the coroutine frame holds its own copy for as long as it
// waits.
QCoro::Task<std::optional<QStringList>> awaitDialog(device_tasks::Completion<std::optional<QStringList>> result)
{
    co_return co_await result.wait();
}

} // namespace

QCoro::Task<std::optional<QStringList>> CloudFirmwareDialog::open(QWidget *context, QString machineType,
                                                                  QString cloudUrl)
{
    auto *view = new CloudFirmwareDialog(machineType, cloudUrl);
    WidgetDialogParams params;
    params.content = view;
    params.width = 0.5;
    params.title = translate(QStringLiteral("cloudFirmwareUpdate"));
    params.closable = true;
    auto *dialog = new WidgetDialog(std::move(params), context);
    device_tasks::Completion<std::optional<QStringList>> result;
    QObject::connect(view, &CloudFirmwareDialog::finished, dialog, [result, dialog](const QStringList &r) mutable {
        // Must come before accept(): that emits QDialog::finished, whose handler below completes
        // with nothing.
        result.complete(r);
        dialog->accept();
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [result]() mutable { result.complete(std::nullopt); });
    dialog->present();
    co_return co_await awaitDialog(result);
}
