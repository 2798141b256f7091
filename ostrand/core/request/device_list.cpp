/*
 * Finds a device row by its id in the shared HttpApi::printerAllList and builds a label from it.
 * getPrinterInfoById() throws unless exactly one row matches; deviceLabel() catches that and falls
 * back to the number.
 */
#include "core/request/device_list.h"

#include "core/request/http_api.h"

#include <string>

namespace device_list {

ItemPtr getPrinterInfoById(qint64 deviceId)
{
    ItemPtr found;
    int matches = 0;
    for (const ItemPtr &item : HttpApi::printerAllList) {
        if (item && item->deviceRecord.id == deviceId) {
            // The loop goes on after a match so that duplicate ids are noticed.
            found = item;
            ++matches;
        }
    }
    if (matches == 0)
        throw DeviceLookupError("no device row with id " + std::to_string(deviceId));
    if (matches > 1)
        throw DeviceLookupError(std::to_string(matches) + " device rows with id " + std::to_string(deviceId));
    return found;
}

QString deviceLabel(qint64 deviceId)
{
    try {
        const ItemPtr item = getPrinterInfoById(deviceId);
        const QString sn = item->deviceRecord.sn.value_or(QString()).trimmed();
        const QString name = item->deviceRecord.name;
        // The name "Bench" with sn "A7" gives "Bench (A7)"; a missing or blank sn leaves the name
        // alone.
        return sn.isEmpty() ? name : name + QStringLiteral(" (") + sn + QLatin1Char(')');
    } catch (const DeviceLookupError &) {
        return QStringLiteral("#") + QString::number(deviceId);
    }
}

} // namespace device_list
