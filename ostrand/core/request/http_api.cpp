/*
 * Holds the app-wide connection state and the helpers that shrink or announce it. The two removal
 * helpers post nothing to a stream, so listeners to connectPrinterCount learn of a change only
 * through announceBatchSize().
 */
#include "core/request/http_api.h"

QList<ItemPtr> HttpApi::printerAllList;
QList<qint64> HttpApi::batchIdsList;
QList<qint64> HttpApi::connectIdsList;
QMap<qint64, QString> HttpApi::printerIdMap;
QMap<qint64, QString> HttpApi::pendingPrinterIdMap;
QMap<qint64, QString> HttpApi::printerIdStatusMap;
BroadcastStream<int> HttpApi::connectPrinterCount;
BroadcastStream<int> HttpApi::batchIdsListChanged;
BroadcastStream<QString> HttpApi::readPrinterConfigCount;
const QStringList HttpApi::commonDeviceTypeList{QStringLiteral("POS"), QStringLiteral("Label")};
QString HttpApi::connectedPrinterDpi;

void HttpApi::announceBatchSize() { connectPrinterCount.add(int(batchIdsList.size())); }

void HttpApi::forgetConnection(qint64 deviceId)
{
    // removeAll and remove do nothing for an id that is absent, so forgetting a device twice is
    // harmless.
    batchIdsList.removeAll(deviceId);
    connectIdsList.removeAll(deviceId);
    printerIdMap.remove(deviceId);
}

void HttpApi::clearConnections()
{
    connectIdsList.clear();
    batchIdsList.clear();
    printerIdMap.clear();
    pendingPrinterIdMap.clear();
}
