/*
 * Adds the devices of the print service's USB list to the store. addPrinterBySnAndUsb lists them
 * with getDeviceSnList, starts one addPrinterBySn per entry and joins the results. Each add opens
 * its device and passes the returned printer id to identifyAndStore, which reads the model and
 * version, closes the device and only then queries and writes the store. Expected failures travel
 * back as messages in the result; exceptions from opening or identifying are caught in
 * addPrinterBySn, which then closes the device if it had been opened.
 */
#include "devices/add_by_sn/add_printer_by_sn.h"

#include "core/request/cloud/cloud_config.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/device/read_data.h"
#include "core/tool/error_code.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "databases/logs_code.h"
#include "orm/app_prisma_client.h"
#include "orm/inputs.h"

#include <QDateTime>

#include <algorithm>

namespace addPrinterBySn {

namespace {

using Json = nlohmann::ordered_json;

// Anything but a JSON string becomes an empty text, including the null that callers pass as the
// default for an absent key, so they need to test only for emptiness.
QString jsonText(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The reply's integer code; a reply without one counts as a failure of the service (-1).
int replyCode(const Json &reply)
{
    // A code sent as the text "0" also gives -1: only an integer 0 counts as success.
    const auto it = reply.find("code");
    return it != reply.end() && it->is_number_integer() ? it->get<int>() : -1;
}

InfoItemShowModelType oneMessage(const QString &label, const QString &message)
{
    InfoItemShowModelType result;
    result.messages.append({label, message});
    return result;
}

// Whether the device list already shows a row of this group with the same SN, IP and model.
// Whether the store holds the device already in this group (same sn, ip and model), as the
// store has it now: another copy of the program may have added it meanwhile.
QCoro::Task<bool> storedAlready(orm::TbDeviceCreateInput row)
{
    orm::TbDeviceWhereInput where;
    where.groupId = orm::intEquals(row.groupId);
    where.sn = orm::nullableTextEquals(row.sn.value_or(QString()));
    auto find = orm::DataBaseInfo::prisma()->tbDevice().findMany(where);
    const QList<orm::TbDevice> rows = co_await std::move(find);
    // The query has narrowed the rows by group and sn; ip and model are compared here. A null ip
    // and an empty one both turn into the empty text and so count as the same.
    co_return std::any_of(rows.begin(), rows.end(), [&](const orm::TbDevice &d) {
        return d.ip.value_or(QString()) == row.ip.value_or(QString()) && d.model == row.model;
    });
}

// Creates the row, once more after a failure. Answers the store's reason when both failed.
QCoro::Task<std::optional<QString>> createRow(orm::TbDeviceCreateInput row, QString printerId)
{
    const char *const failLines[] = {"********addPrinterBySn******** first Start Update DB err :",
                                     "********addPrinterBySn******** second Start Update DB err :"};
    const char *const successLines[] = {"********addPrinterBySn******** first Update DB suc,printid",
                                        "********addPrinterBySn******** second Update DB suc printid"};
    QString reason;
    // A success returns at once, so the end of the loop is reached only after two exceptions, and
    // reason then holds the text of the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            auto create = orm::DataBaseInfo::prisma()->tbDevice().create(row);
            co_await std::move(create);
            LogUtils::d(QString::fromUtf8(successLines[attempt]) + printerId);
            co_return std::nullopt;
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
            LogUtils::d(QString::fromUtf8(failLines[attempt]) + reason + " printid" + printerId);
        }
    }
    co_return reason;
}

// The part of one add that runs while the device is open at the service. Closes it on every path.
QCoro::Task<InfoItemShowModelType> identifyAndStore(bool showModelType, AddPrinterInfo info, QString sn,
                                                    QString name, bool multi, QString printerId)
{
    // A read that throws is left to addPrinterBySn, which also knows the printer id and closes the
    // device.
    InfoItemShowModelType result;
    result.showSelectModel = showModelType;

    QString model;
    // A picked model can stand for one device only. In a run of several, each device is asked for
    // its own model even when showModelType is set.
    if (showModelType && !multi) {
        model = info.model;
        LogUtils::d("***addPrinterBySn*** ONE ShowList " + model + " printerid" + printerId);
    } else {
        model = co_await read_data::getDeviceModelTypeInfo(printerId);
        LogUtils::d("***addPrinterBySn*** read ModelType " + model + " printerid" + printerId);
    }

    if (model.isEmpty()) {
        // In a run of several the flag keeps the value of showModelType.
        if (!multi)
            result.showSelectModel = true;
        LogUtils::d("***addPrinterBySn*** printerModelType is null,then exit. printerid" + printerId);
        co_await promise::printerClose(printerId);
        const QString display = co_await getDisplaySn(sn);
        result.messages.append({display, translate("FailedReadPrinterModel")});
        co_return result;
    }

    QString configName = co_await read_data::getShowVersionTag(model);
    // A configuration that is found turns the picker off, even if the caller passed showModelType
    // as true.
    result.showSelectModel = configName.isEmpty();
    std::optional<QString> showModel;
    // Kept only when the two names differ: a device reporting "X1" with configuration "X" is
    // stored as model "X" and showModel "X1", while one whose configuration is also "X1" gets no
    // showModel.
    if (!configName.isEmpty() && configName != model)
        showModel = model;

    if (configName.isEmpty()) {
        if (multi)
            result.showSelectModel = false;
        LogUtils::d("***addPrinterBySn*** Model not found in configALl.printerid" + printerId);
        co_await promise::printerClose(printerId);
        // The answer only chooses the text for the operator; the device is not stored in either
        // case.
        const bool onCloud = co_await http_getConfig::checkServerContainsSpecifiedMachine(model);
        const QString display = co_await getDisplaySn(sn);
        if (onCloud)
            result.messages.append({"SN:" + display, translate("UpdateConfigFile")});
        else
            result.messages.append({display, translate("errorConfigModelText")});
        co_return result;
    }

    // Both reads are addressed by printerId, so they must come before the close below. The store
    // work after it needs only the row built from them.
    const QString version = co_await read_data::readVersion(configName, printerId);
    LogUtils::d("***addPrinterBySn*** sn" + sn + " Version" + version + " printerid" + printerId);
    const QString showSn = co_await read_data::readPrintSnByCmd(configName, printerId);
    LogUtils::d("***addPrinterBySn*** read ShowSN:" + showSn + " printerid" + printerId);

    // A name given in info applies to a single device only. Two devices listed as "A" and "B" keep
    // those names whatever info.name holds, so they do not end up sharing one.
    const QString rowName = multi ? name : (info.name.isEmpty() ? name : info.name);
    const orm::TbDeviceCreateInput row = info.deviceRow(rowName, configName, sn, version, showSn, showModel);
    LogUtils::d("***addPrinterBySn*** Start close printer");
    co_await promise::printerClose(printerId);

    std::optional<QString> failure;
    bool present = false;
    try {
        present = co_await storedAlready(row);
    } catch (const std::exception &e) {
        // A failed lookup counts as a failure of the add and skips createRow: without knowing
        // whether the row exists, a create could store the device twice.
        failure = QString::fromUtf8(e.what());
    }
    if (present) {
        LogUtils::d("The machine already exists; skip duplicate additions");
    } else {
        if (!failure)
            failure = co_await createRow(row, printerId);
        if (failure) {
            // Told to the operator, and not recorded as an added printer.
            const QString display = co_await getDisplaySn(sn);
            result.messages.append({display, translate("storeWriteFailed", {{"reason", *failure}})});
            co_return result;
        }
        // Reached only for a row created just now, so finding an existing one leaves no entry
        // here.
        LogsCode::dataBaseLog(LogsCode::printer, configName);
    }
    // A device that was already stored is reported like a new one; failed ones have returned
    // above.
    result.sns.append(sn);
    result.snModels.append({sn, configName});
    co_return result;
}

} // namespace

QCoro::Task<QList<UsbListEntry>> getDeviceSnList()
{
    // No reply is kept apart from an empty list: it gives one entry with err set, whose text
    // addPrinterBySnAndUsb shows, while an empty list leads to "cannotConnectPrint".
    const promise::Reply reply = co_await promise::getPrinterList("usb");
    if (!reply)
        co_return QList<UsbListEntry>{{QString(), QString(), true, translate("errorServiceText")}};

    QList<UsbListEntry> entries;
    const auto custom = reply->find("custom");
    if (custom != reply->end() && custom->is_object()) {
        const auto list = custom->find("printerlist");
        if (list != custom->end() && list->is_array()) {
            for (const Json &entry : *list) {
                // value() throws on anything but an object, so such an entry is skipped instead of
                // ending the whole listing.
                if (!entry.is_object())
                    continue;
                const QString sn = jsonText(entry.value("sn", Json()));
                if (sn.isEmpty())
                    continue;
                entries.append({sn, jsonText(entry.value("name", Json())), false, QString()});
            }
        }
    }
    QStringList shown;
    for (const UsbListEntry &e : entries)
        shown.append(QStringLiteral("{sn: %1, name: %2, err: false, errText: }").arg(e.sn, e.name));
    LogUtils::d("**********getDeviceSnList********** get sn  list >[" + shown.join(", ") + "]");
    co_return entries;
}

QCoro::Task<InfoItemShowModelType> addPrinterBySnAndUsb(bool showModelType, AddPrinterInfo info)
{
    const QList<UsbListEntry> entries = co_await getDeviceSnList();
    if (entries.isEmpty())
        co_return oneMessage("err", translate("cannotConnectPrint"));
    for (const UsbListEntry &entry : entries) {
        if (entry.err)
            co_return oneMessage(QString(), entry.errText);
    }

    const bool multi = entries.size() > 1;
    // Every add starts now; they interleave at their waits for the service and the store.
    std::vector<QCoro::Task<InfoItemShowModelType>> running;
    running.reserve(entries.size());
    // A QCoro::Task runs from its creation to its first suspension, so filling the vector is what
    // starts the adds. Awaiting each one before creating the next would run them one after
    // another.
    for (const UsbListEntry &entry : entries)
        running.push_back(addPrinterBySn(showModelType, info, entry.sn, entry.name, multi));

    InfoItemShowModelType joined;
    // The neutral start for the && below: flags true, true and false join to false. The list is
    // not empty here, so the value does not survive without a device having agreed to it.
    joined.showSelectModel = true;
    // Awaited in list order, so the messages keep that order whichever device finishes first.
    for (auto &task : running) {
        const InfoItemShowModelType one = co_await std::move(task);
        joined.messages.append(one.messages);
        joined.sns.append(one.sns);
        joined.snModels.append(one.snModels);
        joined.showSelectModel = joined.showSelectModel && one.showSelectModel;
    }
    co_return joined;
}

QCoro::Task<InfoItemShowModelType> addPrinterBySn(bool showModelType, AddPrinterInfo info, QString sn, QString name,
                                                  bool multi)
{
    InfoItemShowModelType result;
    result.showSelectModel = showModelType;
    QString printerId;
    bool open = false;
    try {
        // openParams holds the connection settings common to the run; the sn added to them singles
        // out the device.
        Json params = info.openParams();
        params["sn"] = sn.toStdString();
        LogUtils::d("***addPrinterBySn*** printerSn" + sn);
        const promise::Reply reply = co_await promise::printerOpen(params);
        if (!reply) {
            LogUtils::d("***********addPrinterBySn*********** no res ");
            const QString display = co_await getDisplaySn(sn);
            result.messages.append({display, translate("errorServiceText")});
            co_return result;
        }
        const int code = replyCode(*reply);
        if (code != 0) {
            LogUtils::d("***********addPrinterBySn*********** res code is >" + QString::number(code));
            // This text is built from the reply's own msg, the other refusals from the code alone.
            if (code == 715) {
                const QString display = co_await getDisplaySn(sn);
                result.messages.append({display, error_text::errorCode715(jsonText(reply->value("msg", Json())))});
            } else if (code == -7115) {
                // The one refusal that still reports the SN in sns and snModels, with an empty
                // model because none has been read. The display name is looked up within the
                // target group only.
                const QString display = co_await getDisplaySn(sn, info.groupId);
                result.messages.append({display, error_text::errorCode(code)});
                result.sns.append(sn);
                result.snModels.append({sn, QString()});
            } else {
                const QString display = co_await getDisplaySn(sn);
                result.messages.append({display, error_text::errorCode(code)});
            }
            co_return result;
        }
        printerId = jsonText(reply->value("printerid", Json()));
        // An accepted open must name the printer: the reads and the close are addressed by it.
        if (printerId.isEmpty())
            throw std::runtime_error("PrinterOpen answered without a printer id");
        // Set only once there is an id to close by; an exception before this point skips the close
        // at the end.
        open = true;
        result = co_await identifyAndStore(showModelType, info, sn, name, multi, printerId);
        co_return result;
    } catch (const std::exception &e) {
        // An unexpected reply or a failed read: the device ends with a message and is not left open.
        LogUtils::d("***addPrinterBySn*** failed: " + QString::fromUtf8(e.what()) + " printerid" + printerId);
        // When identifyAndStore threw, its own result never arrived: this message stands alone and
        // showSelectModel is still showModelType.
        result.messages.append({sn, QString::fromUtf8(e.what())});
    }
    // co_await is not allowed inside a catch handler, so the close has to wait until after it.
    if (open)
        co_await promise::printerClose(printerId);
    co_return result;
}

QCoro::Task<QString> getDisplaySn(QString sn, std::optional<qint64> groupId)
{
    if (sn.isEmpty())
        co_return sn;
    try {
        orm::TbDeviceWhereInput where;
        where.sn = orm::nullableTextEquals(sn);
        // Without a group, rows of every group match and the first one returned names the device.
        if (groupId)
            where.groupId = orm::intEquals(*groupId);
        auto find = orm::DataBaseInfo::prisma()->tbDevice().findMany(where);
        const QList<orm::TbDevice> rows = co_await std::move(find);
        if (!rows.isEmpty()) {
            const QString showSn = rows.first().showSN.value_or(QString());
            LogUtils::d("***getDisplaySn*** read showSN devices.first.showSN:" + showSn);
            // A row without a showSN falls through to the plain SN, as do no row and a failed
            // read, so a store error never hides the message being built.
            if (!showSn.isEmpty())
                co_return showSn;
        }
    } catch (const std::exception &e) {
        LogUtils::d("***getDisplaySn*** read showSN from db fail: " + QString::fromUtf8(e.what()));
    }
    co_return sn;
}

} // namespace addPrinterBySn
