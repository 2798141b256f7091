// Table operations on a real database: filters, orderings and limits, creating, changing,
// deleting and counting rows, and the refusals (empty delete filter, missing row, duplicate name).
#include "store_fixture.h"

#include "orm/inputs.h"

#include <gmock/gmock.h>

using namespace orm;
using storetest::StoreTest;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Sets the fields that every device here is given; the optional columns stay absent until a case
// fills them.
TbDevice device(QString name, qint64 group, qint64 interface, QString model)
{
    TbDevice d;
    d.groupId = group;
    d.name = std::move(name);
    d.model = std::move(model);
    d.interface = interface;
    d.status = 0;
    return d;
}

QStringList names(const QList<TbDevice> &devices)
{
    QStringList out;
    for (const TbDevice &d : devices)
        out.append(d.name);
    return out;
}

// gmock prints std::string readably when a list does not match, which it does not do for QString.
std::vector<std::string> stdNames(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// Each case starts from a migrated database that already holds four groups and two accounts but no
// devices. The counts expected below build on those numbers.
class TableOpsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only. Without
        // this check the code would go on to connect with settings that name no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        db = migratedClient();
    }

    // Four devices: two USB in group 1, a COM one in group 3, an Ethernet one in group 4.
    void addFourDevices()
    {
        // The update times are 100, 300, absent and 200, so newest first means d2, d4, d1, d3. The
        // values are chosen so that this order differs from the order by id.
        TbDevice d1 = device("d1", 1, connection_kind::usb, "A");
        d1.sn = "S1";
        d1.updateTime = 100;
        TbDevice d2 = device("d2", 1, connection_kind::usb, "B");
        d2.sn = "S2";
        d2.updateTime = 300;
        TbDevice d3 = device("d3", 3, connection_kind::com, "A");
        d3.serialNumber = "COM3";
        d3.baudRate = 9600;
        TbDevice d4 = device("d4", 4, connection_kind::ethernet, "A");
        d4.ip = "10.0.0.5";
        d4.port = "9100";
        d4.updateTime = 200;
        for (const TbDevice &d : {d1, d2, d3, d4})
            created.append(await(db->tbDevice().create(TbDeviceCreateInput::fromRecord(d))));
    }

    // The client is made in SetUp. The list below keeps the rows as the store answered them, with
    // their ids, in order of creation: created[0] is d1 and created[3] is d4.
    std::shared_ptr<AppPrismaClient> db;
    QList<TbDevice> created;
};

// One line of the table of cases. Without take there is no limit; without newestFirst an empty
// ordering is passed, and the rows are expected by id.
struct FindCase {
    const char *label;
    TbDeviceWhereInput where;
    bool newestFirst;
    std::optional<qint64> take;
    QStringList expected;
};

TEST_P(TableOpsTest, FindManyAppliesFiltersOrderingAndLimit)
{
    addFourDevices();
    TbDeviceWhereInput none;
    TbDeviceWhereInput groups14;
    groups14.groupId = intIn({1, 4});
    TbDeviceWhereInput noGroups;
    // A condition with an empty list matches no row, unlike a condition that is not set, which
    // leaves every row in.
    noGroups.groupId = intIn({});
    TbDeviceWhereInput usbBySn;
    usbBySn.groupId = intEquals(1);
    usbBySn.interface = intEquals(connection_kind::usb);
    // The conditions of one filter must all hold. Group 1 and USB leave d1 and d2, the serial
    // numbers leave d2, and the unknown value in the list changes nothing.
    usbBySn.sn = nullableTextIn({"S2", "unknown"});
    TbDeviceWhereInput broadcastMatch;
    broadcastMatch.model = textEquals("A");
    broadcastMatch.ip = nullableTextEquals("10.0.0.5");
    broadcastMatch.port = nullableTextEquals("9100");
    TbDeviceWhereInput noSn;
    // Matches nothing either, not even d3 and d4, whose sn is absent.
    noSn.sn = nullableTextIn({});
    TbDeviceWhereInput modelA;
    modelA.model = textEquals("A");
    // Differs from the matching filter in the port alone, so an empty result shows that the port
    // takes part in the comparison.
    TbDeviceWhereInput wrongPort = broadcastMatch;
    wrongPort.port = nullableTextEquals("9101");

    const std::vector<FindCase> cases = {
        {"everything, by id", none, false, std::nullopt, {"d1", "d2", "d3", "d4"}},
        {"groups 1 and 4, newest first", groups14, true, std::nullopt, {"d2", "d4", "d1"}},
        {"in an empty list", noGroups, false, std::nullopt, {}},
        {"group, kind and serial numbers together", usbBySn, false, std::nullopt, {"d2"}},
        {"model, address and port", broadcastMatch, false, std::nullopt, {"d4"}},
        {"another port", wrongPort, false, std::nullopt, {}},
        {"sn in an empty list", noSn, false, std::nullopt, {}},
        {"never connected comes last", none, true, std::nullopt, {"d2", "d4", "d1", "d3"}},
        {"newest one", none, true, 1, {"d2"}},
        {"model A newest two", modelA, true, 2, {"d4", "d1"}},
    };
    for (const FindCase &c : cases) {
        QList<TbDeviceOrderByWithRelationInput> order;
        if (c.newestFirst) {
            // The default-made entry names no column until updateTime is set on it; without
            // newestFirst the list stays empty.
            order.append(TbDeviceOrderByWithRelationInput{});
            order.back().updateTime = SortOrder::desc;
        }
        // The limit applies after filter and ordering. Model A leaves d1 (100), d3 (absent) and d4
        // (200); newest first that is d4, d1, d3, and a take of 2 keeps d4 and d1.
        const auto rows = await(db->tbDevice().findMany(c.where, order, c.take));
        EXPECT_THAT(stdNames(names(rows)), ElementsAreArray(stdNames(c.expected))) << c.label;
    }
}

TEST_P(TableOpsTest, FindFirstAnswersNoneWhenNothingMatches)
{
    addFourDevices();
    TbDeviceWhereInput missing;
    missing.sn = nullableTextEquals("nope");
    EXPECT_FALSE(await(db->tbDevice().findFirst(missing)).has_value());

    TbDeviceWhereInput d3;
    // Uses the id the database assigned rather than assuming that the third device has id 3.
    d3.id = intEquals(created[2].id);
    const auto found = await(db->tbDevice().findFirst(d3));
    ASSERT_TRUE(found.has_value());
    // Compares the whole record; the checks after it pin down a number, a text and a column that
    // was never set.
    EXPECT_EQ(*found, created[2]);
    EXPECT_EQ(found->baudRate, 9600);
    EXPECT_EQ(found->serialNumber, QString("COM3"));
    EXPECT_FALSE(found->ip.has_value());
}

TEST_P(TableOpsTest, FirstUsbGroupByIdWithTake)
{
    // A second USB group beside the migrated one. With a single match, the ordering and the limit
    // of 1 would prove nothing.
    TbGroupCreateInput extra;
    extra.name = "more usb";
    extra.type = connection_kind::usb;
    await(db->tbGroup().create(extra));

    TbGroupWhereInput usb;
    usb.type = intEquals(connection_kind::usb);
    // Makes a list with one default entry, which the next line fills in.
    QList<TbGroupOrderByWithRelationInput> byId(1);
    byId[0].id = SortOrder::asc;
    const auto first = await(db->tbGroup().findMany(usb, byId, 1));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].id, 1);
    EXPECT_EQ(first[0].name, QString("defaultGroupName"));
    // The count has no limit and sees both USB groups, the migrated one and the added one.
    EXPECT_EQ(await(db->tbGroup().count(usb)), 2);
}

TEST_P(TableOpsTest, CreateStoresEveryColumnAndAnyText)
{
    // Both kinds of quotes, a backslash, a statement end and non-Latin letters: the name must be
    // stored as a value and come back unchanged, without taking part in the SQL.
    TbDevice d = device(QString::fromUtf8("打印机 \"quoted\" \\ '); DROP TABLE tb_device; --"), 4,
                        connection_kind::broadcast, "M-1");
    d.sn = QString::fromUtf8("序列号-ü");
    d.version = "V1.2";
    d.serialNumber = "COM9";
    d.baudRate = 115200;
    d.parityCheck = "N";
    d.stopBit = "1";
    d.ip = "192.168.1.20";
    d.port = "9100";
    d.updateTime = 1700000000;
    d.showSN = "SHOW";
    d.showModel = "MODEL";
    d.id = 999; // ignored: the database assigns the id

    const TbDevice stored = await(db->tbDevice().create(TbDeviceCreateInput::fromRecord(d)));
    EXPECT_NE(stored.id, 999);
    TbDevice expected = d;
    // The id is the one field allowed to differ from what was given, so it is taken over before
    // the whole records are compared.
    expected.id = stored.id;
    EXPECT_EQ(stored, expected);

    const auto all = await(db->tbDevice().findMany());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0], expected);

    // Ids grow from row to row, and a column that was never given reads back as absent.
    const TbDevice second = await(db->tbDevice().create(TbDeviceCreateInput::fromRecord(device("two", 1, 0, "M"))));
    EXPECT_GT(second.id, stored.id);
    EXPECT_FALSE(second.sn.has_value());
}

TEST_P(TableOpsTest, TextsRepeatedAcrossRowsAndColumnsReadBackAsWritten)
{
    // Rows read in a run share repeated texts; each row must still read back exactly: a text
    // that equals the row before, another column of its row, or neither; empty and absent apart;
    // texts alike in length and ending but not in front; long texts.
    struct Row {
        std::optional<QString> sn, showSN, version;
    };
    // 70 letters and "-1" make 72 characters. The other text replaces just the first letter, so
    // both agree in length and in everything after it.
    const QString longText = QString(70, QLatin1Char('x')) + QStringLiteral("-1");
    const QString longTextOtherFront = QStringLiteral("y") + longText.mid(1);
    const std::vector<Row> rows = {
        {"S1", "S1", "V1"},
        {"S1", "S2", "V1"},
        {"S2", "S1", "S1"},
        {"", "", std::nullopt},
        {std::nullopt, "", ""},
        {QString::fromUtf8("序列-ü"), QString::fromUtf8("序列-ü"), std::nullopt},
        {"S1", std::nullopt, "S1"},
        {"AB-12345678", "CD-12345678", "AB-12345678"},
        {"CD-12345678", "AB-12345678", "CD-12345678"},
        {longText, longText, longTextOtherFront},
        {longTextOtherFront, longText, longText},
    };
    QList<TbDevice> written;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Even rows get "S1" as their model too, so in row 0 the model, sn and showSN all hold the
        // same text, while its neighbour has "A".
        TbDevice d = device(QStringLiteral("d%1").arg(i), 1, connection_kind::usb, i % 2 ? "A" : "S1");
        d.sn = rows[i].sn;
        d.showSN = rows[i].showSN;
        d.version = rows[i].version;
        // The assigned id goes into the expected record, so that whole records can be compared
        // below.
        d.id = await(db->tbDevice().create(TbDeviceCreateInput::fromRecord(d))).id;
        written.append(d);
    }
    // No ordering is given, so the rows come by id, which is the order of writing; read[i] and
    // written[i] are the same row.
    const QList<TbDevice> read = await(db->tbDevice().findMany());
    ASSERT_EQ(read.size(), written.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i], written[i]);
        // QString's == takes empty and null alike; the store keeps "" and absent apart.
        EXPECT_EQ(read[i].sn.has_value(), written[i].sn.has_value());
        EXPECT_EQ(read[i].showSN.has_value(), written[i].showSN.has_value());
        EXPECT_EQ(read[i].version.has_value(), written[i].version.has_value());
    }
}

TEST_P(TableOpsTest, UpdateChangesOnlyWhatIsGiven)
{
    addFourDevices();
    // Fields that are not set are not written. The answer must equal the created row with just
    // these two values replaced.
    TbDeviceUpdateInput connectUpdate;
    connectUpdate.version = setText("V9");
    connectUpdate.updateTime = setInt(500);
    const TbDevice updated = await(db->tbDevice().update(connectUpdate, {created[0].id}));
    TbDevice expected = created[0];
    expected.version = "V9";
    expected.updateTime = 500;
    EXPECT_EQ(updated, expected);

    // An update built from a record without ip leaves the stored ip alone.
    TbDevice renamed = created[3];
    renamed.name = "renamed";
    renamed.ip.reset();
    const TbDevice after = await(db->tbDevice().update(TbDeviceUpdateInput::fromRecord(renamed), {created[3].id}));
    EXPECT_EQ(after.name, QString("renamed"));
    EXPECT_EQ(after.ip, QString("10.0.0.5"));

    TbDeviceUpdateInput bump;
    // The optional must hold an operations object before one of its members can be set. The
    // increment adds to the stored value: d2 has 300, so 7 more gives 307.
    bump.updateTime = IntFieldUpdateOperationsInput{};
    bump.updateTime->increment = 7;
    EXPECT_EQ(await(db->tbDevice().update(bump, {created[1].id})).updateTime, 307);
}

TEST_P(TableOpsTest, UpdateOfAMissingRowIsAFailure)
{
    addFourDevices();
    TbDeviceUpdateInput change;
    change.name = setText("ghost");
    try {
        // An id 100 above the last one created belongs to no row.
        await(db->tbDevice().update(change, {created.back().id + 100}));
        FAIL() << "an update of a missing row must raise";
    } catch (const StoreError &e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("No tb_device row"));
    }
    // The failed update must neither add a row nor change one.
    EXPECT_EQ(await(db->tbDevice().count()), 4);
    for (const TbDevice &d : await(db->tbDevice().findMany()))
        EXPECT_NE(d.name, QString("ghost"));

    // Setting and incrementing the same column in one update is contradictory and raises, instead
    // of one of them winning quietly.
    TbDeviceUpdateInput ambiguous;
    ambiguous.updateTime = IntFieldUpdateOperationsInput{};
    ambiguous.updateTime->set = 1;
    ambiguous.updateTime->increment = 1;
    EXPECT_THROW(await(db->tbDevice().update(ambiguous, {created[0].id})), RecordTypeError);
}

TEST_P(TableOpsTest, DeleteNeedsAFilter)
{
    addFourDevices();
    try {
        // A filter with no condition would match the whole table, so the store refuses it and the
        // four rows stay.
        await(db->tbDevice().deleteMany(TbDeviceWhereInput{}));
        FAIL() << "a delete without a filter must be refused";
    } catch (const StoreError &e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("filter is empty"));
    }
    EXPECT_EQ(await(db->tbDevice().count()), 4);

    // A condition with an empty list still counts as a filter: the delete is accepted and removes
    // 0 rows.
    TbDeviceWhereInput nothing;
    nothing.id = intIn({});
    EXPECT_EQ(await(db->tbDevice().deleteMany(nothing)).count, 0);

    // Removes d1 and d3 by their assigned ids, which leaves d2 and d4.
    TbDeviceWhereInput two;
    two.id = intIn({created[0].id, created[2].id});
    EXPECT_EQ(await(db->tbDevice().deleteMany(two)).count, 2);
    EXPECT_THAT(stdNames(names(await(db->tbDevice().findMany()))), ElementsAreArray(stdNames({"d2", "d4"})));

    // The accounts follow the same rule, and the two from the migration remain.
    EXPECT_THROW(await(db->user().deleteMany(UserWhereInput{})), StoreError);
    EXPECT_EQ(await(db->user().count()), 2);
}

TEST_P(TableOpsTest, DuplicateAccountNameIsRefused)
{
    User u;
    // The migration has already made an account with this name, so the create must raise and the
    // count must stay at 2.
    u.userName = "admin";
    u.password = "x";
    u.model = "";
    u.type = user_type::user;
    u.groupIds = "1";
    EXPECT_THROW(await(db->user().create(UserCreateInput::fromRecord(u))), StoreError);
    EXPECT_EQ(await(db->user().count()), 2);

    u.userName = "operator1";
    u.model = QString(); // a text never set is stored as the empty text, not NULL
    const User stored = await(db->user().create(UserCreateInput::fromRecord(u)));
    EXPECT_EQ(stored.model, QString(""));
    UserWhereInput byName;
    byName.userName = textEquals("operator1");
    const auto found = await(db->user().findFirst(byName));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, stored);
    // The group ids are stored as text; "1" reads back as a list with the single number 1.
    EXPECT_EQ(found->groupIdList(), QList<qint64>({1}));
}

TEST_P(TableOpsTest, OldHandleKeepsItsOwnClient)
{
    // Taken before the client is retired, to show that a handle follows the state of its client:
    // it raises afterwards just as a newly made one does. Retiring ends the client, not the
    // database, so a new client still counts the four migrated groups.
    auto handle = db->tbGroup();
    await(db->retire());
    EXPECT_THROW(await(handle.findMany()), StoreError);
    EXPECT_THROW(await(db->tbGroup().count()), StoreError);
    // Another client on the same database works.
    EXPECT_EQ(await(client()->tbGroup().count()), 4);
}

STORE_INSTANTIATE(TableOpsTest);

#ifndef OSTRAND_STORE_TEST_MYSQL // (cases without a database run once, in the SQLite program)
// A plain test outside the fixture, so it brings its own program folder and calls the await helper
// directly.
TEST(DefaultClient, RaisesUntilADatabaseIsChosen)
{
    testsupport::TempProgramDir dir;
    // Forgets a database that an earlier case in the same process may have chosen; the expected
    // message depends on none being set.
    orm::DataBaseInfo::reset();
    try {
        // Getting the client, the query and the await all stand inside the try, so the error is
        // caught whichever of them raises it.
        testsupport::await(orm::DataBaseInfo::prisma()->user().findMany());
        FAIL() << "the client of no database must raise";
    } catch (const StoreError &e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("No database has been chosen"));
    }
}
#endif

} // namespace
