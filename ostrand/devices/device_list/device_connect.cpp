/*
 * Opens and closes single devices at the print service and keeps HttpApi's shared maps, keyed by
 * device id, in step. An accepted open first enters its printer id in pendingPrinterIdMap; only if
 * that entry still stands after the version and status reads does the device move on to
 * printerIdMap, the status map and the connected and batch lists. Removing the pending entry is
 * therefore how other code cancels a running open. Messages for the operator collect in
 * dialogTextList and are left for the caller to show. The last two functions only query the store,
 * for the one-key connect.
 */
#include "devices/device_list/device_connect.h"

#include "core/channel/ai_channel.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/request/request_log.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/device/read_data.h"
#include "core/tool/error_code.h"
#include "core/tool/get_dir_by_provider.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"
#include "devices/device_list/device_list_state.h"
#include "devices/status/printer_info.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/inputs.h"

#include <QDateTime>
#include <QSet>

namespace device_list {

namespace {

using Json = nlohmann::ordered_json;

// Only a string counts here: a printer id sent as a number reads as empty, which openAsyncTask
// treats as no id at all.
QString jsonText(const Json &reply, const char *key)
{
    const auto it = reply.find(key);
    return it != reply.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The reply's integer code; a reply without one is treated as a failure (-1).
int replyCode(const Json &reply)
{
    const auto it = reply.find("code");
    return it != reply.end() && it->is_number_integer() ? it->get<int>() : -1;
}

// The answer of the installation is only logged, so the open that follows is tried whatever it
// was.
QCoro::Task<void> ensureService()
{
    const bool running = co_await AiChannel::instance().getServiceStatus();
    if (!running) {
        const int answer = co_await AiChannel::instance().InstallService();
        request_log::print(QString::number(answer));
    }
}

// Stores the read version and the connect time; three attempts, one right after the other.
QCoro::Task<void> storeConnectTime(qint64 deviceId, QString version)
{
    // A successful write leaves through co_return. After the third failure the loop just ends: the
    // connect goes on without a stored time, since the device itself is open.
    for (int left = 3; left > 0; --left) {
        LogUtils::d("***openAsyncTask*** Update DB leave try time :" + QString::number(left));
        try {
            orm::TbDeviceUpdateInput update;
            // A read that gave nothing leaves the stored version as it was.
            if (!version.isEmpty())
                update.version = orm::setText(version);
            update.updateTime = orm::setInt(QDateTime::currentSecsSinceEpoch());
            auto write = orm::DataBaseInfo::prisma()->tbDevice().update(update, orm::TbDeviceWhereUniqueInput{deviceId});
            co_await std::move(write);
            LogUtils::d("********openAsyncTask******** Update DB suc");
            co_return;
        } catch (const std::exception &e) {
            LogUtils::d("********openAsyncTask******** Start Update DB err :" + QString::fromUtf8(e.what()));
        }
    }
}

QSet<qint64> g_opening; // devices whose open runs

// The id is compared as well as the key, so an entry that a newer open has set for the same device
// does not pass for this one's.
bool stillPending(qint64 deviceId, const QString &printerId)
{
    return HttpApi::pendingPrinterIdMap.contains(deviceId) && HttpApi::pendingPrinterIdMap.value(deviceId) == printerId;
}

} // namespace

bool isOpening(qint64 deviceId) { return g_opening.contains(deviceId); }

QCoro::Task<void> openAsyncTask(ItemPtr row)
{
    const qint64 deviceId = row->deviceRecord.id;
    if (g_opening.contains(deviceId))
        co_return;
    // Entered before the first co_await: a second call for the same device made while this one
    // waits already finds it and returns.
    g_opening.insert(deviceId);
    const QString name = row->deviceRecord.name;
    const QString sn = row->deviceRecord.sn.value_or(QString());
    QString printerId;
    // These two flags decide the cleanup after an error. Not accepted means there is no printer to
    // close; accepted and settled means it was committed or its close was already requested. Only
    // accepted without settled calls for a close.
    bool accepted = false;  // the service opened the device under printerId
    bool settled = false;   // committed, or closed again
    // The text is carried out of the handlers because C++ allows no co_await inside a catch block,
    // and the cleanup has to await the close.
    std::optional<QString> error;
    try {
        LogUtils::d(QString::fromUtf8("处理打印机项目,Id:") + sn);
        if (!sn.isEmpty()) {
            const QStringList noUpdate = getDirByProvider::readSnListFromFile();
            // This is only a notice; the open continues.
            if (noUpdate.contains(sn))
                dialogTextList.append({name, translate("noFirmwareUpdate")});
        }
        // A device another copy of the program deleted is not opened: said so, and the list
        // reloads when the connect ends.
        orm::TbDeviceWhereInput byId;
        byId.id = orm::intEquals(deviceId);
        auto lookup = orm::DataBaseInfo::prisma()->tbDevice().findFirst(byId);
        const std::optional<orm::TbDevice> stored = co_await std::move(lookup);
        if (!stored) {
            LogUtils::d("***openAsyncTask*** the device " + QString::number(deviceId) + " no longer exists");
            dialogTextList.append({name, translate("deviceDeleted")});
            HttpApi::pendingPrinterIdMap.remove(deviceId);
            co_return;
        }
        co_await ensureService();

        LogUtils::d(QString::fromUtf8("***openAsyncTask*** 开始连接打印机 ") + sn + "}");
        const promise::Reply reply = co_await promise::printerOpen(row->deviceRecord.toJson());
        LogUtils::d(QString::fromUtf8("***openAsyncTask*** 结束连接打印机 ") + sn + "}");
        if (!reply) {
            LogUtils::d("********openAsyncTask******** res is null,so open fail");
            dialogTextList.append({QString(), translate("openService")});
        } else if (const int code = replyCode(*reply); code != 0 && code != 715) {
            // Codes 0 and 715 both count as opened. A reply without an integer code arrives here
            // as -1.
            LogUtils::d("********openAsyncTask********,printer open code err");
            row->status = 0;
            dialogTextList.append({name, error_text::errorCode(code)});
        } else {
            printerId = jsonText(*reply, "printerid");
            // An accepted open must name the printer: every later request is addressed by it.
            if (printerId.isEmpty())
                throw std::runtime_error("PrinterOpen answered code " + std::to_string(replyCode(*reply))
                                         + " without a printer id");
            // Set only once an id is known, because a close needs one. From here on, an exception
            // must not leave the printer open.
            accepted = true;
            // Entered before the next co_await, so that a deletion or logout during the reads
            // below has an entry to remove.
            HttpApi::pendingPrinterIdMap.insert(deviceId, printerId);
            co_await promise::setDelayTime(printerId);
            row->status = 1;
            const read_data::SnVersion read = co_await read_data::getSnVersion(row->deviceRecord.model, printerId);
            LogUtils::d("***openAsyncTask*** Start Update DB sn is" + read.sn + QString::fromUtf8(" 时间")
                        + QString::number(QDateTime::currentMSecsSinceEpoch()));
            co_await storeConnectTime(deviceId, read.version);
            LogUtils::d("******openAsyncTask****** End Update DB sn is" + read.sn);
            LogUtils::d("***openAsyncTask*** Start read printerStatus");
            // A status that could not be read comes back as "" and is stored as such; it does not
            // undo the connect.
            const QString status = co_await readPrinterStatus(printerId);
            LogUtils::d("********openAsyncTask********End read printerStatus printerStatus->" + status + "  printerId "
                        + printerId);

            // Nothing is awaited between this test and the writes below. On the GUI thread no
            // deletion can therefore slip in between and find the device half committed.
            if (stillPending(deviceId, printerId)) {
                LogUtils::d("***openAsyncTask*** Start update printerIdMap");
                HttpApi::printerIdMap.insert(deviceId, printerId);
                HttpApi::printerIdStatusMap.insert(deviceId, status);
                // Each id may stand in the list once only, since disconnecting takes it out with
                // removeOne.
                if (!HttpApi::connectIdsList.contains(deviceId))
                    HttpApi::connectIdsList.append(deviceId);
                if (!HttpApi::batchIdsList.contains(deviceId))
                    HttpApi::batchIdsList.append(deviceId);
                LogUtils::d("********openAsyncTask******** end update printerIdMap");
                debug_log::debugLog(name + translate("connectSuccess"));
                settled = true;
            } else {
                LogUtils::d(QString::fromUtf8("***openAsyncTask*** pending printerId 已被清理，终止连接状态写入"));
                // Set before the close is awaited: if the close raises, the error path below must
                // not send a second one.
                settled = true;
                co_await promise::printerClose(printerId);
            }
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    if (error) {
        LogUtils::d("********openAsyncTask******** catch err------------- " + *error);
        dialogTextList.append({QString(), *error});
        // A device the service opened but that never reached the shared state is not left open.
        if (accepted && !settled) {
            // Back to 0, so that the next connect picks the row up again.
            row->status = 0;
            co_await promise::printerClose(printerId);
        }
    }
    // Only this open's own entry: another open of the same device may have set a newer one.
    if (accepted && stillPending(deviceId, printerId))
        HttpApi::pendingPrinterIdMap.remove(deviceId);
    g_opening.remove(deviceId);
}

QCoro::Task<QString> readPrinterStatus(QString printerId)
{
    // Without an id nothing is sent and no toast appears.
    if (printerId.isEmpty())
        co_return QString();
    LogUtils::d("***readPrinterStatus*** read print status Start");
    const promise::Reply reply =
        co_await promise::getResponseData(printerId, custom_instruction::getVal("printer_status"), 1, 1);
    LogUtils::d("***readPrinterStatus*** read print status end");
    LogUtils::d("***readPrinterStatus***- status is" + (reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null")));

    // The optional keeps "could not be read" apart from "read, but nothing reported". The first
    // ends in a toast and "", the second in "connected".
    std::optional<QString> decoded;
    if (reply && replyCode(*reply) == 0) {
        ToastService::closeLoading();
        // Status bytes that cannot be decoded show "unknown" (logged); the device stays connected.
        decoded = printer_info::firstStatus(printer_info::statusTextOf(jsonText(*reply, "data")));
    }
    if (!decoded) {
        ToastService::closeLoading();
        ToastService::showToast(translate("readStatus") + translate("readFileFail"));
        co_return QString();
    }
    LogUtils::d("***readPrinterStatus*** printStatus->" + *decoded);
    // An empty text and the translated word for normal both become the fixed word "connected";
    // other texts are passed on as decoded.
    if (decoded->isEmpty() || *decoded == translate("normal"))
        co_return QStringLiteral("connected");
    co_return *decoded;
}

QCoro::Task<void> closeAsyncTask(ItemPtr row)
{
    const qint64 deviceId = row->deviceRecord.id;
    // A missing entry raises, while an entry with an empty id is quietly skipped below.
    if (!HttpApi::printerIdMap.contains(deviceId))
        throw DeviceLookupError("no printer id for device " + std::to_string(deviceId));
    const QString printerId = HttpApi::printerIdMap.value(deviceId);
    if (printerId.isEmpty())
        co_return;
    const promise::Reply reply = co_await promise::printerClose(printerId);
    // Without a reply the shared state stays as it is, so the device still counts as connected and
    // can be closed again.
    if (!reply) {
        dialogTextList.append({QString(), translate("openService")});
        co_return;
    }
    // Any reply clears the connection, even one with a failing code; the code only decides which
    // message is shown.
    row->status = 0;
    HttpApi::connectIdsList.removeOne(deviceId);
    HttpApi::batchIdsList.removeOne(deviceId);
    HttpApi::printerIdMap.remove(deviceId);
    const int code = replyCode(*reply);
    dialogTextList.append({row->deviceRecord.name, code == 0 ? translate("closeSuccess") : error_text::errorCode(code)});
}

QCoro::Task<qint64> getFirstUsbGroupId()
{
    // Among the logged-in account's own groups only: it cannot add to a group it does not see.
    const std::optional<orm::User> account = orm::currentUser();
    if (!account)
        co_return -1;
    orm::TbGroupWhereInput where;
    where.type = orm::intEquals(orm::connection_kind::usb);
    where.id = orm::intIn(account->groupIdList());
    // Ascending order makes findFirst return the smallest id: of the groups 7, 3 and 9 it is 3.
    orm::TbGroupOrderByWithRelationInput byId;
    byId.id = orm::SortOrder::asc;
    auto find = orm::DataBaseInfo::prisma()->tbGroup().findFirst(where, {byId});
    const std::optional<orm::TbGroup> first = co_await std::move(find);
    co_return first ? first->id : -1;
}

QCoro::Task<QList<qint64>> findDeviceIdsBySnList(QList<addPrinterBySn::SnModel> snModels, qint64 groupId)
{
    QList<qint64> ids;
    if (snModels.isEmpty())
        co_return ids;
    // Entries without an SN are left out, so they cannot select rows that have none.
    QStringList sns;
    for (const auto &m : snModels)
        if (!m.sn.isEmpty())
            sns.append(m.sn);
    // The query narrows by group, kind and SN. The model is checked afterwards because it belongs
    // to one particular SN, which two separate lists in a query could not express.
    orm::TbDeviceWhereInput where;
    where.groupId = orm::intEquals(groupId);
    where.interface = orm::intEquals(orm::connection_kind::usb);
    where.sn = orm::nullableTextIn(sns);
    auto find = orm::DataBaseInfo::prisma()->tbDevice().findMany(where);
    const QList<orm::TbDevice> rows = co_await std::move(find);
    for (const orm::TbDevice &row : rows) {
        const QString sn = row.sn.value_or(QString());
        // The pair (A1, "") accepts row A1 of any model, while (A1, X) accepts it only if its
        // model is X.
        const bool matches = std::any_of(snModels.begin(), snModels.end(), [&](const addPrinterBySn::SnModel &m) {
            return m.sn == sn && (m.model.isEmpty() || m.model == row.model);
        });
        if (matches)
            ids.append(row.id);
    }
    co_return ids;
}

} // namespace device_list
