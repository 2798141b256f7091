// The shared connection state: its broadcast streams and the look-up of device rows.
#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

// Makes a row whose name follows from its id, such as "device 3" for 3. Without a second argument
// the row has no sn, which differs from an empty one.
ItemPtr row(qint64 id, std::optional<QString> sn = std::nullopt)
{
    auto item = std::make_shared<Item>();
    item->deviceRecord.id = id;
    item->deviceRecord.name = QStringLiteral("device %1").arg(id);
    item->deviceRecord.sn = sn;
    return item;
}

// The HttpApi state is static and outlives each test, so whatever a test puts there has to be
// taken out again before the next one runs.
class DeviceStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // clearConnections leaves the device rows and the status map alone, so the two lines below
        // empty them separately.
        HttpApi::clearConnections();
        HttpApi::printerAllList.clear();
        HttpApi::printerIdStatusMap.clear();
        // Runs last so that events still queued by the test are delivered before the next test
        // begins.
        testsupport::pumpEvents(std::chrono::milliseconds(5));
    }
};

} // namespace

TEST_F(DeviceStateTest, ListenersHearOnlyEventsSentAfterTheySubscribedInOrder)
{
    QObject early, late;
    std::vector<int> heardEarly, heardLate;
    HttpApi::connectPrinterCount.listen(&early, [&](int n) { heardEarly.push_back(n); });

    // announceBatchSize sends the current length of this list, so two ids give the event 2, and
    // the later changes give 1 and 0.
    HttpApi::batchIdsList = {1, 2};
    HttpApi::announceBatchSize();
    EXPECT_TRUE(heardEarly.empty()) << "events are delivered from the event loop, not inside add()";
    // This listener joins after 2 was sent but before it is delivered. It must still miss it,
    // because what counts is who was subscribed at the time of sending.
    HttpApi::connectPrinterCount.listen(&late, [&](int n) { heardLate.push_back(n); });
    HttpApi::batchIdsList.removeAll(2);
    HttpApi::announceBatchSize();
    HttpApi::batchIdsList.clear();
    HttpApi::announceBatchSize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return heardEarly.size() >= 3 && heardLate.size() >= 2; }));

    EXPECT_EQ(heardEarly, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(heardLate, (std::vector<int>{1, 0}));
}

TEST_F(DeviceStateTest, CancelledOrDestroyedListenersHearNothingMore)
{
    std::vector<int> cancelledHeard, destroyedHeard, keptHeard;
    QObject keeper;
    // Held by pointer so that the object can be destroyed in the middle of the test, while an
    // event for it is still queued.
    auto doomed = std::make_unique<QObject>();
    QObject holder;
    StreamSubscription cancelled = HttpApi::batchIdsListChanged.listen(&holder, [&](int n) { cancelledHeard.push_back(n); });
    // The returned subscription is dropped here and for keeper. That does not end it, as keeper
    // still hears both events.
    HttpApi::batchIdsListChanged.listen(doomed.get(), [&](int n) { destroyedHeard.push_back(n); });
    HttpApi::batchIdsListChanged.listen(&keeper, [&](int n) { keptHeard.push_back(n); });

    HttpApi::batchIdsListChanged.add(3);
    cancelled.cancel(); // before the first event was delivered
    // Event 3 is waiting in the queue at this point, so delivery has to check that the listener
    // still exists, not just sending.
    doomed.reset();
    HttpApi::batchIdsListChanged.add(4);
    // A fixed wait is used because two of the listeners must hear nothing, and there is no
    // condition to wait for.
    testsupport::pumpEvents(std::chrono::milliseconds(20));

    EXPECT_TRUE(cancelledHeard.empty());
    EXPECT_TRUE(destroyedHeard.empty());
    EXPECT_EQ(keptHeard, (std::vector<int>{3, 4}));
    EXPECT_FALSE(cancelled.active());
}

TEST_F(DeviceStateTest, TextStreamCarriesModelNames)
{
    QObject listener;
    QStringList heard;
    HttpApi::readPrinterConfigCount.listen(&listener, [&](const QString &m) { heard.append(m); });
    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-200"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{QStringLiteral("QL-200")});
}

TEST_F(DeviceStateTest, ForgettingAndClearingConnections)
{
    HttpApi::printerAllList = {row(1), row(2), row(3)};
    HttpApi::connectIdsList = {1, 2, 3};
    HttpApi::batchIdsList = {1, 2, 3};
    HttpApi::printerIdMap = {{1, "a"}, {2, "b"}, {3, "c"}};
    HttpApi::pendingPrinterIdMap = {{3, "c"}};
    HttpApi::printerIdStatusMap = {{1, "ok"}};
    HttpApi::connectedPrinterDpi = QStringLiteral("203");

    // Forgetting one id takes it out of both lists and the id map, and leaves the other two
    // devices connected.
    HttpApi::forgetConnection(3);
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 2}));
    EXPECT_EQ(HttpApi::connectIdsList, (QList<qint64>{1, 2}));
    EXPECT_FALSE(HttpApi::printerIdMap.contains(3));

    HttpApi::clearConnections();
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_TRUE(HttpApi::pendingPrinterIdMap.isEmpty());
    // From here on the checks cover what must survive: known rows, their status, the resolution
    // text and the device types are not part of a connection.
    EXPECT_EQ(HttpApi::printerAllList.size(), 3);
    EXPECT_EQ(HttpApi::printerIdStatusMap.size(), 1);
    EXPECT_EQ(HttpApi::connectedPrinterDpi, QStringLiteral("203"));
    EXPECT_EQ(HttpApi::commonDeviceTypeList, (QStringList{"POS", "Label"}));
}

TEST_F(DeviceStateTest, RowLookUpNeedsExactlyOneMatch)
{
    const ItemPtr second = row(2);
    // Id 5 appears twice on purpose. A duplicate is refused just like a missing id, so the caller
    // never gets an arbitrary one of the two rows.
    HttpApi::printerAllList = {row(1), second, row(5), row(5)};
    // The pointers are compared, so the look-up has to return the shared row itself and not an
    // equal copy.
    EXPECT_EQ(device_list::getPrinterInfoById(2), second);
    EXPECT_THROW(device_list::getPrinterInfoById(7), device_list::DeviceLookupError);
    EXPECT_THROW(device_list::getPrinterInfoById(5), device_list::DeviceLookupError);
    HttpApi::printerAllList.clear();
    EXPECT_THROW(device_list::getPrinterInfoById(2), device_list::DeviceLookupError);
}

TEST_F(DeviceStateTest, RowFormsForLogsAndJson)
{
    Item bare;
    // Absent values print as nothing after their label.
    EXPECT_EQ(bare.toString(), QStringLiteral("sn:,version:,serialNumber:"));
    Item full;
    full.status = 1;
    full.connectStatus = QStringLiteral("connected");
    full.deviceRecord.id = 4;
    full.deviceRecord.name = QStringLiteral("front desk");
    full.deviceRecord.sn = QStringLiteral("SN4");
    full.deviceRecord.version = QStringLiteral("1.2");
    full.deviceRecord.serialNumber = QStringLiteral("COM3");
    EXPECT_EQ(full.toString(), QStringLiteral("sn:SN4,version:1.2,serialNumber:COM3"));
    // The comparison is on text, so the order of the keys matters. The inner record is taken from
    // its own toJson, which keeps this test independent of that record's fields.
    EXPECT_EQ(full.toJson().dump(),
              R"({"status":1,"connectStatus":"connected","checked":false,"printerId":null,"deviceRecord":)"
                  + full.deviceRecord.toJson().dump() + "}");
}
