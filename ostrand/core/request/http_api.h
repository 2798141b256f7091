#pragma once
// The connection state of the whole app, in static members (HttpApi has no instances). Touched
// only from the GUI thread; the lists and maps are changed in place (printerAllList is replaced
// by each device-list load).
//
// Invariants kept by the writers: an id in batchIdsList is also in connectIdsList and has an
// entry in printerIdMap; every id in these collections has a row in printerAllList while the
// user is logged in.
#include "core/request/broadcast_stream.h"
#include "core/request/item.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class HttpApi {
public:
    HttpApi() = delete;

    // Every device row of the logged-in user, in the device list's order.
    static QList<ItemPtr> printerAllList;
    // The selected and connected devices (selection order); the first is the target of
    // single-device pages.
    static QList<qint64> batchIdsList;
    // The devices open at the print service (selected or not).
    static QList<qint64> connectIdsList;
    // Device id -> the print service's printer id of every open device.
    static QMap<qint64, QString> printerIdMap;
    // Device id -> printer id of opens still in progress in the device list.
    static QMap<qint64, QString> pendingPrinterIdMap;
    // Device id -> the first status text of its last status read.
    static QMap<qint64, QString> printerIdStatusMap;

    // The length of batchIdsList, added after every change of the connected selection
    // (use announceBatchSize()).
    static BroadcastStream<int> connectPrinterCount;
    // The new selection size, added by the settings navigation when it changed.
    static BroadcastStream<int> batchIdsListChanged;
    // A model name chosen without a connected device.
    static BroadcastStream<QString> readPrinterConfigCount;

    // The two device kinds offered by the device list: "POS", "Label".
    static const QStringList commonDeviceTypeList;
    // Print resolution of the connected model; "" (or "0") means none is known.
    static QString connectedPrinterDpi;

    // Adds batchIdsList's current length to connectPrinterCount.
    static void announceBatchSize();
    // Removes a device from batchIdsList, connectIdsList and printerIdMap.
    static void forgetConnection(qint64 deviceId);
    // Logout: empties connectIdsList, batchIdsList, printerIdMap and pendingPrinterIdMap
    // (printerAllList, printerIdStatusMap and connectedPrinterDpi stay until the next load).
    static void clearConnections();
};
