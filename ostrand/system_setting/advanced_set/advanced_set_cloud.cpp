// The cloud firmware look-up of the update centre: which device to identify, the look-up by
// machine code or by machine type, and the hand-over of the fetched file to a download.
#include "system_setting/advanced_set/advanced_set_bloc.h"

#include "core/request/cloud/cloud_config.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/device/read_data.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/files/cache_utils.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"
#include "system_setting/advanced_set/cloud_firmware.h"
#include "system_setting/advanced_set/update_toasts.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Joins the ids for the log, so 3 and 7 give "[3, 7]" and an empty list gives "[]".
QString listText(const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return QStringLiteral("[") + texts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// QMap iterates in key order, so the text follows the keys and not the order of insertion: {1: a,
// 2: b}. An empty map gives "{}".
QString mapText(const QMap<QString, QString> &map)
{
    QStringList texts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        texts << it.key() + QStringLiteral(": ") + it.value();
    return QStringLiteral("{") + texts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// Fills all five keys every time; a value that could not be read is passed as an empty string. The
// key here is "printerid" in lower case, while a PrinterDetail uses "printerId". Mixing them up
// makes value() return an empty string without any error.
AdvancedSetBloc::Identification identification(const QString &printerId, const QString &sn, const QString &machineCode,
                                               const QString &machineType, const QString &version)
{
    return {{QStringLiteral("printerid"), printerId},
            {QStringLiteral("sn"), sn},
            {QStringLiteral("machineCode"), machineCode},
            {QStringLiteral("machineType"), machineType},
            {QStringLiteral("version"), version}};
}

} // namespace

QCoro::Task<void> AdvancedSetBloc::cloudFileDownLoad(QString method)
{
    // Tested before the first suspension, so a second click during a running operation ends here
    // with a log line and no reconnect.
    if (_state.busy) {
        LogUtils::d(QStringLiteral("cloudUpdateFirmware:is load,cloudFile update fail,return"));
        co_return;
    }
    // The lambda holds its own copy of method and a plain this. That relies on
    // whileBusyAfterReconnect not calling the body once the page is gone.
    std::function<QCoro::Task<void>()> body = [this, method] { return cloudDownloadToBatch(method); };
    QCoro::Task<void> run = whileBusyAfterReconnect(QStringLiteral("cloudUpdateFirmware: "), std::move(body));
    co_await run;
}

// Identifies one device, then picks the look-up for the whole batch: by machine code when
// everything about that device is known, otherwise by machine type through the dialog.
QCoro::Task<void> AdvancedSetBloc::cloudDownloadToBatch(QString method)
{
    if (HttpApi::batchIdsList.isEmpty()) {
        LogUtils::d(QStringLiteral("cloudUpdateFirmware:after connect ,batchIdsList is empty,return"));
        co_return;
    }
    // The page can be destroyed while the devices are being read, so self is tested after the wait
    // and before any member is touched again.
    QPointer<AdvancedSetBloc> self(this);
    auto search = getFirstValidMachineCode(getConnectedSelectedPrinterDetail());
    const Identification found = co_await std::move(search);
    if (!self)
        co_return;
    // value() gives an empty string for a missing key, so an empty result needs no branch of its
    // own: all four texts are empty and the machine type path is taken with no proposed type.
    const QString machineCode = found.value(QStringLiteral("machineCode"));
    const QString version = found.value(QStringLiteral("version"));
    const QString machineType = found.value(QStringLiteral("machineType"));
    const QString sn = found.value(QStringLiteral("sn"));
    // Used for the log line only. When nothing was identified it names the first device of the
    // batch.
    const QString printerId = found.isEmpty() ? HttpApi::printerIdMap.value(HttpApi::batchIdsList.first())
                                              : found.value(QStringLiteral("printerid"));
    LogUtils::d(QStringLiteral("cloudUpdateFirmware: printerid=%1, sn=%2, machineCode=%3, machineType=%4, "
                               "version=%5")
                    .arg(printerId, sn, machineCode, machineType, version));
    // Both paths below end in fileDownLoad, which is a start of its own, and starts are held back
    // while busy is set. The flag is therefore released and published before the hand-over.
    _state.busy = false;
    publish();
    // The look-up by code needs all four values. A result with only a machine type has empty code,
    // version and sn, so it falls to the else branch, where its type becomes the dialog's
    // proposal.
    if (!machineCode.isEmpty() && !version.isEmpty() && !machineType.isEmpty() && !sn.isEmpty()) {
        auto byCode = downloadByMachineCode(machineCode, method, version, machineType, sn);
        co_await std::move(byCode);
    } else {
        auto byType = downloadByMachineType(method, machineType);
        co_await std::move(byType);
    }
}

QList<AdvancedSetBloc::PrinterDetail> AdvancedSetBloc::getConnectedSelectedPrinterDetail() const
{
    LogUtils::d(QStringLiteral("cloud details: printerAllList size=%1").arg(HttpApi::printerAllList.size()));
    for (const ItemPtr &item : HttpApi::printerAllList)
        if (item)
            LogUtils::d(QStringLiteral("cloud details: device %1 ").arg(item->deviceRecord.id) + item->toString());
    LogUtils::d(QStringLiteral("cloud details: batchIdsList size=%1 ").arg(HttpApi::batchIdsList.size())
                + listText(HttpApi::batchIdsList));
    LogUtils::d(QStringLiteral("cloud details: connectIdsList size=%1 ").arg(HttpApi::connectIdsList.size())
                + listText(HttpApi::connectIdsList));
    // The ids are turned into text so that mapText can print them. The order is then that of text,
    // so "10" comes before "2".
    QMap<QString, QString> ids;
    for (auto it = HttpApi::printerIdMap.cbegin(); it != HttpApi::printerIdMap.cend(); ++it)
        ids.insert(QString::number(it.key()), it.value());
    LogUtils::d(QStringLiteral("cloud details: printerIdMap size=%1 ").arg(ids.size()) + mapText(ids));

    // The order of printerAllList, not that of the batch, decides which device is asked first in
    // getFirstValidMachineCode.
    QList<PrinterDetail> details;
    for (const ItemPtr &item : HttpApi::printerAllList) {
        if (!item)
            continue;
        const orm::TbDevice &device = item->deviceRecord;
        // A serial number that is null and one that is empty are treated alike: the device is left
        // out.
        const QString sn = device.sn.value_or(QString());
        if (!HttpApi::batchIdsList.contains(device.id) || !HttpApi::connectIdsList.contains(device.id) || sn.isEmpty())
            continue;
        details.append({{QStringLiteral("sn"), sn},
                        {QStringLiteral("printerId"), HttpApi::printerIdMap.value(device.id)},
                        {QStringLiteral("model"), device.model}});
    }
    return details;
}

// Asks the devices one after another and stops at the first complete one. Example: A has no code,
// B has code and type but no version, C has everything: C is returned. Without C the result is B's
// type alone; without B as well, A is asked for its type in the second loop.
QCoro::Task<AdvancedSetBloc::Identification> AdvancedSetBloc::getFirstValidMachineCode(QList<PrinterDetail> details)
{
    // A local of the coroutine, so it lives across all the waits below and ends with every
    // co_return as well as with the rethrow.
    const update_toasts::LoadingScope overlay("loading");
    try {
        QStringList withoutCode;
        std::optional<std::pair<QString, QString>> firstType; // printer id, machine type
        for (const PrinterDetail &detail : details) {
            const QString printerId = detail.value(QStringLiteral("printerId"));
            const QString machineCode = co_await read_data::getMachineCode(printerId);
            LogUtils::d(QStringLiteral("_getFirstValidMachineCode: printerId=%1, machineCode=%2").arg(printerId, machineCode));
            if (machineCode.isEmpty()) {
                withoutCode.append(printerId);
                continue;
            }
            const QString machineType = co_await read_data::cloudGetDeviceModelTypeInfo(printerId);
            LogUtils::d(QStringLiteral("_getFirstValidMachineCode: printerId=%1, machineType=%2").arg(printerId, machineType));
            // A device with a code but no type is dropped for good: it is not in withoutCode, so
            // the second loop does not ask it again.
            if (machineType.isEmpty())
                continue;
            // Only the first type is kept; later incomplete devices do not replace it.
            if (!firstType)
                firstType = std::make_pair(printerId, machineType);
            const QString model = detail.value(QStringLiteral("model"));
            QString version;
            // Without a model the version is not read and stays empty, so such a device can supply
            // no more than its type.
            if (!model.isEmpty())
                version = co_await read_data::readVersion(model, printerId);
            LogUtils::d(QStringLiteral("_getFirstValidMachineCode: printerId=%1, version=%2").arg(printerId, version));
            if (!version.isEmpty()) {
                co_return identification(printerId, detail.value(QStringLiteral("sn")), machineCode, machineType,
                                         version);
            }
        }
        if (firstType) {
            LogUtils::d(QStringLiteral("_getFirstValidMachineCode: only a machine type, ") + firstType->second);
            // Code and serial number are left empty although this device did give a code. That
            // steers cloudDownloadToBatch to the machine type path.
            co_return identification(firstType->first, QString(), QString(), firstType->second, QString());
        }
        for (const QString &printerId : withoutCode) {
            const QString machineType = co_await read_data::cloudGetDeviceModelTypeInfo(printerId);
            LogUtils::d(QStringLiteral("_getFirstValidMachineCode: without machine code, printerId=%1, machineType=%2")
                            .arg(printerId, machineType));
            if (!machineType.isEmpty())
                co_return identification(printerId, QString(), QString(), machineType, QString());
        }
        LogUtils::d(QStringLiteral("_getFirstValidMachineCode: no device identified"));
    } catch (...) {
        LogUtils::d(QStringLiteral("_getFirstValidMachineCode: exception occurred, error=")
                    + error_hooks::describeCurrentException());
        // Passed on after logging, so a failed read ends the whole look-up instead of moving on to
        // the next device.
        throw;
    }
    co_return Identification();
}

QCoro::Task<void> AdvancedSetBloc::downloadByMachineCode(QString machineCode, QString method, QString version,
                                                         QString machineType, QString serialNumber)
{
    QPointer<AdvancedSetBloc> self(this);
    // Assigned by the last step of the try block, so a failure in the look-up, the parsing or the
    // download leaves it empty and the single test after the handlers covers them all.
    std::optional<QString> saved;
    try {
        auto lookUp = cloud_firmware_dialog::lookUpByMachineCode(machineCode, version, machineType, serialNumber);
        const nlohmann::ordered_json reply = co_await std::move(lookUp);
        LogUtils::d(QStringLiteral("cloud machine code: reply ") + QString::fromStdString(reply.dump()));
        const QString address = cloud_firmware_dialog::parseFirmwareDownloadUrlByMachineCode(reply);
        auto download = cloud_firmware_dialog::downloadFirmware(address, machineCode + QStringLiteral(".bin"));
        saved = co_await std::move(download);
    } catch (const cloud_firmware_dialog::ParseFirmwareException &e) {
        ToastService::showToast(e.message);
    } catch (...) {
        update_toasts::downloadException(error_hooks::describeCurrentException());
    }
    if (!self || !saved)
        co_return;
    // isFile() is false for a missing path and also for a directory.
    if (!QFileInfo(*saved).isFile()) {
        LogUtils::d(QStringLiteral("_downloadByMachineCode file is not exist,stop download ") + *saved);
        update_toasts::show("fileNotExist");
        co_return;
    }
    const QString copy = CacheUtils::newCacheFileNoChangeName(*saved);
    LogUtils::d(QStringLiteral("_downloadByMachineCode cache copy ") + copy);
    auto start = fileDownLoad(copy, QStringLiteral("firmware"), method);
    co_await std::move(start);
}

QCoro::Task<void> AdvancedSetBloc::downloadByMachineType(QString method, QString machineType)
{
    QPointer<AdvancedSetBloc> self(this);
    const QString address = co_await http_getConfig::printerFirmwareServerAddressByMachineType();
    if (!self)
        co_return;
    // Calling an empty std::function would throw, so a page without an opener ends here with a log
    // line.
    if (!_cloudDialogOpener) {
        LogUtils::d(QStringLiteral("cloud machine type: no dialog to ask for the machine type"));
        co_return;
    }
    auto dialog = _cloudDialogOpener(machineType, address);
    const std::optional<QStringList> result = co_await std::move(dialog);
    // A closed dialog, an empty list and an empty path all end quietly. The order matters: first()
    // needs a list that is not empty.
    if (!self || !result || result->isEmpty() || result->first().isEmpty())
        co_return;
    const QString saved = result->first();
    if (!QFileInfo(saved).isFile()) {
        update_toasts::show("fileNotExist");
        co_return;
    }
    const QString copy = CacheUtils::newCacheFileNoChangeName(saved);
    LogUtils::d(QStringLiteral("_downloadByMachineType cache copy ") + copy);
    QMap<QString, QString> vidPidMap;
    // The size is tested before at(1), as the dialog may return the path alone. Case is ignored,
    // so "kv318" matches too.
    if (result->size() > 1 && result->at(1).compare(QLatin1String("KV318"), Qt::CaseInsensitive) == 0) {
        try {
            const QString usb = QStringLiteral("usb");
            const promise::Reply list = co_await promise::getPrinterList(usb);
            // The tests run from the outside in, each guarding the access after it. A reply that
            // is null or has another shape leaves the map empty.
            if (list && list->contains("custom") && (*list)["custom"].is_object()
                && (*list)["custom"].contains("printerlist") && (*list)["custom"]["printerlist"].is_array()) {
                for (const auto &entry : (*list)["custom"]["printerlist"]) {
                    // Gives an empty string for a missing key or a value that is not text, so a
                    // number under "sn" does not raise.
                    const auto text = [&entry](const char *key) {
                        const auto it = entry.find(key);
                        return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                     : QString();
                    };
                    if (!entry.is_object())
                        continue;
                    const QString sn = text("sn");
                    const QString vidPid = text("vidpid");
                    // Both texts are needed for a pair. If a serial number appears twice, the
                    // later entry replaces the earlier one.
                    if (!sn.isEmpty() && !vidPid.isEmpty())
                        vidPidMap.insert(sn, vidPid);
                }
            }
            LogUtils::d(QStringLiteral("KV318 GetPrinterList(usb) vidPidMap: ") + mapText(vidPidMap));
        } catch (...) {
            LogUtils::d(QStringLiteral("KV318 GetPrinterList(usb) failed: ") + error_hooks::describeCurrentException());
        }
        // Replaces the caller's method for this machine type whether or not the list could be
        // read. method is a by-value parameter, so only this call is affected.
        method = QStringLiteral("dfu-standard");
    }
    // Covers the wait for the printer list above; fileDownLoad is a member and needs the page
    // alive.
    if (!self)
        co_return;
    auto start = fileDownLoad(copy, QStringLiteral("firmware"), method, vidPidMap);
    co_await std::move(start);
}
