// The broadcast network setting: packet building and reply matching as tables, and the search
// and save sequences against the simulated print service's broadcast search and set packets.
#include "system_setting/broadcast/broadcast_protocol.h"
#include "system_setting/broadcast/broadcast_set.h"

#include "core/tool/command/custom_instruction.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ip_address_input.h"
#include "ui_kit/widget_dialog.h"

#include "form/form_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

namespace bp = broadcast_protocol;
using Json = nlohmann::ordered_json;

// A packet is the bytes of cfg and an opening quote, the serial number, a closing quote, the
// packet number, the command and one checksum byte. For AB1 it begins 63 66 67 22, then 41 42 31,
// 22 and 01.
TEST(BroadcastProtocol, PacketsCarryTheSerialNumberPacketNumberCommandAndChecksum)
{
    // The packet of the unlock command for serial number AB1, packet 1.
    EXPECT_EQ(bp::buildPacket(bp::packetHead(bp::snHex("AB1")), 1, QString::fromLatin1(bp::unlockCommand)),
              "63 66 67 22 41 42 31 22 01 1B 1C 26 20 56 31 20 64 6F 20 22 75 6E 6C 6F 63 6B 5F 70 61 72 61 22 0D 0A 15");
    struct Case {
        QString fields;
        QString checksum;
    };
    // The checksum is the low byte of the sum, halved and rounded down: ff+ff+01 is 511, its low
    // byte 255, and half of that 127, or 7f. 80+80 is 256, whose low byte is 0. The long packet
    // above adds up to 2346, low byte 42, which gives 21, or 15 in hex.
    const QList<Case> sums{{"ff ff 01", "7f"}, {"00", "00"}, {"80 80", "00"}, {"03", "01"}};
    for (const Case &c : sums)
        EXPECT_EQ(bp::calculateCode(c.fields), c.checksum) << c.fields.toStdString();
    EXPECT_EQ(bp::getPackNoHex(1), "01");
    EXPECT_EQ(bp::getPackNoHex(17), "11");
    // A command with trailing or doubled blanks is sent with single blanks.
    EXPECT_EQ(bp::buildPacket("63 66 67 22 41 22", 2, "1b  1c 0d 0a "), "63 66 67 22 41 22 02 1b 1c 0d 0a 02");
}

TEST(BroadcastProtocol, KeysFollowTheInterfaceType)
{
    using custom_instruction::setKey;
    struct Case {
        int netType;
        int item;
        QString value;
        QString expected;
    };
    // Interface type 1 uses key ids 100 to 103 for DHCP, address, mask and gateway. Type 2 has
    // 130, 129 and 133 for DHCP, address and gateway, and type 3 is asked only for its mask, 134.
    // An empty value or an unknown item yields an empty string and no error.
    const QList<Case> cases{
        {1, bp::dhcpItem, "1", setKey(100, 1, 101, 0, 1, "1")},
        {2, bp::dhcpItem, "0", setKey(130, 1, 101, 0, 1, "0")},
        {1, bp::addressItem, "192.168.1.9", setKey(101, 4, 108, 0, 1, "192.168.1.9")},
        {2, bp::addressItem, "10.0.0.2", setKey(129, 4, 108, 0, 1, "10.0.0.2")},
        {1, bp::maskItem, "255.255.0.0", setKey(102, 4, 108, 0, 1, "255.255.0.0")},
        {3, bp::maskItem, "255.255.0.0", setKey(134, 4, 108, 0, 1, "255.255.0.0")},
        {1, bp::gatewayItem, "192.168.1.1", setKey(103, 4, 108, 0, 1, "192.168.1.1")},
        {2, bp::gatewayItem, "10.0.0.1", setKey(133, 4, 108, 0, 1, "10.0.0.1")},
        {1, bp::addressItem, "", ""},
        {1, 7, "1.2.3.4", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bp::getKeyByNetOrWifi(c.netType, c.item, c.value), c.expected) << c.netType << "/" << c.item;
    // A malformed address, here with an empty third part, throws instead of giving an empty
    // string, so a save can tell it from a value left blank.
    EXPECT_THROW(bp::getKeyByNetOrWifi(1, bp::addressItem, "192.168..1"), custom_instruction::CommandError);
}

TEST(BroadcastProtocol, ARepliedTagMustBeThePacketNumberAndTheSerialNumber)
{
    const QString sn = bp::snHex("AB1");
    const auto reply = [](int code, const std::string &data) { return Json{{"code", code}, {"data", data}}; };
    struct Case {
        Json reply;
        int packNo;
        bool accepted;
    };
    // The tag literals are split because a \x escape takes in every hex digit after it: "\x01AB1"
    // would read as one number. White space around the tag is dropped, but a packet number that is
    // itself a tab (9) or a line feed (10) has to survive that. Code 733 is refused although its
    // data fits, and so is a reply without data.
    const QList<Case> cases{
        {reply(0, "\x01" "AB1"), 1, true},
        {reply(0, " \x01" "AB1\r\n"), 1, true},
        {reply(0, "\x02" "AB1"), 1, false},
        {reply(0, "\x01" "AB2"), 1, false},
        {reply(733, "\x01" "AB1"), 1, false},
        {reply(0, ""), 1, false},
        {reply(0, "\x01" "AB1x"), 1, false},
        {reply(0, "\x01" "AB\xc3\xa9"), 1, false},
        // Packet numbers that read as white space still match.
        {reply(0, "\x09" "AB1"), 9, true},
        {reply(0, "\x0a" "AB1\n"), 10, true},
        {reply(0, "AB1"), 9, false},
        {Json{{"code", 0}}, 1, false},
    };
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(bp::replyMatches(cases[i].reply, sn, cases[i].packNo), cases[i].accepted) << "case " << i;
    // The tag is the packet number followed by the character codes of the serial number: A is 65,
    // B is 66 and 1 is 49.
    EXPECT_EQ(bp::sendCodeTag(sn, 1), (QList<int>{1, 65, 66, 49}));
}

TEST(BroadcastProtocol, SearchEntriesNeedTextAddresses)
{
    const Json good = Json::parse(R"({"SN":"S1","IP":"10.0.0.5","mask":"255.0.0.0","gateway":"10.0.0.1",
                                      "port":9100,"dhcp":"DHCP","type":"WIFI"})");
    const bp::Device d = bp::Device::fromMap(good);
    EXPECT_EQ(d.sn, "S1");
    EXPECT_EQ(d.port, "9100");
    EXPECT_TRUE(d.dhcp);
    EXPECT_EQ(d.netType, 2);
    EXPECT_EQ(d.toJson(), R"({"ip":"10.0.0.5","sn":"S1"})");
    Json wired = good;
    wired["dhcp"] = "dhcp";
    wired["type"] = "LAN";
    EXPECT_FALSE(bp::Device::fromMap(wired).dhcp);
    EXPECT_EQ(bp::Device::fromMap(wired).netType, 1);
    // These four have to be text, unlike the port, which passed as a number above and is held as
    // text.
    for (const char *member : {"SN", "IP", "mask", "gateway"}) {
        Json bad = good;
        bad[member] = 5;
        EXPECT_THROW(bp::Device::fromMap(bad), bp::DeviceFormatError) << member;
    }
}

// One set packet as the device reads it: "<packet number> <command>", where a command is the
// name of a do command or "key<id>=<value bytes>".
std::string describe(const std::string &packetHex)
{
    // The packet is blank-separated hex, so the positions below count bytes, not characters.
    std::vector<int> bytes;
    for (const QString &part : QString::fromStdString(packetHex).split(' ', Qt::SkipEmptyParts))
        bytes.push_back(int(part.toUInt(nullptr, 16)));
    // The first four bytes end in a quote of their own (63 66 67 22), so the search starts behind
    // them and finds the quote that closes the serial number. For AB1 that is index 7, and the
    // packet number is at index 8. The last byte, the checksum, is left off the command.
    auto quote = std::find(bytes.begin() + 4, bytes.end(), 0x22);
    const int packNo = *(quote + 1);
    const std::string command(quote + 2, bytes.end() - 1);
    std::string out = std::to_string(packNo) + " ";
    const auto doAt = command.find("do \"");
    if (doAt != std::string::npos)
        return out + command.substr(doAt + 4, command.find('"', doAt + 4) - doAt - 4);
    // A key command is a text line and then binary data: one byte that is passed over, the id with
    // its low byte first, the length, and the value. The id bytes 65 00, the length 04 and the
    // value C0 A8 01 4D read as key101=192.168.1.77.
    const auto crlf = command.find("\r\n");
    // Unsigned, because a value byte above 127, such as 192 in an address, would come out negative
    // where char is signed.
    const auto *k = reinterpret_cast<const unsigned char *>(command.data()) + crlf + 2;
    const int id = k[1] | (k[2] << 8);
    const int length = k[3];
    out += "key" + std::to_string(id) + "=";
    for (int i = 0; i < length; ++i)
        out += (i ? "." : "") + std::to_string(k[4 + i]);
    return out;
}

// Runs a BroadcastSet page against a simulated print service with one network device, NET-1, at
// 192.168.1.50. The setters and save() work on the selected device, so tests that edit run a
// search first; a second device is added as a list entry.
class BroadcastTest : public formtest::FormDeviceTest {
protected:
    void SetUp() override
    {
        FormDeviceTest::SetUp();
        zuno_sim::DeviceSpec spec;
        spec.id = "lan";
        spec.interface = zuno_sim::Interface::Net;
        spec.sn = "NET-1";
        spec.model = "QL-203";
        spec.ip = "192.168.1.50";
        spec.mask = "255.255.255.0";
        spec.gateway = "192.168.1.1";
        sim.addDevice(spec);
        page = std::make_unique<BroadcastSet>([this] { ++closes; });
    }
    void TearDown() override
    {
        // The page goes first, while the simulated service it works with still exists.
        page.reset();
        FormDeviceTest::TearDown();
    }
    BroadcastSetState &state() { return *page->state(); }
    // The set packets sent so far, described.
    std::vector<std::string> setPackets() const
    {
        std::vector<std::string> out;
        for (const auto &r : sim.requests("BroadcastSend")) {
            const std::string data = r.json()["params"]["data"].get<std::string>();
            // The search goes out through BroadcastSend too, but it is no set packet and
            // describe() could not read it.
            if (data != bp::searchCommand)
                out.push_back(describe(data));
        }
        return out;
    }
    static QString tr(const char *key) { return translate(QString::fromUtf8(key)); }

    std::unique_ptr<BroadcastSet> page;
    int closes = 0;
};

TEST_F(BroadcastTest, SearchListsTheNetworkDevicesAndTheServiceExtras)
{
    sim.addListEntry("broadcast", Json::parse(R"({"SN":"EXTRA-2","IP":"10.1.1.2","mask":"255.0.0.0",
                                                  "gateway":"10.1.1.1","port":"9100","dhcp":"DHCP","type":"WIFI"})"));
    testsupport::await(state().search());
    ASSERT_EQ(state().devicesList().size(), 2);
    EXPECT_EQ(state().devicesList().at(0).sn, "NET-1");
    EXPECT_EQ(state().devicesList().at(0).ip, "192.168.1.50");
    EXPECT_EQ(state().devicesList().at(1).netType, 2);
    EXPECT_EQ(state().selectedIndex(), 0);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
    const auto sends = sim.requests("BroadcastSend");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].json()["params"]["timeout"], 5000);
    EXPECT_EQ(sim.requests("BroadcastRecv")[0].json()["params"]["datatype"], 1);

    // Selecting another row fills the panel from that device; the inputs of the row left behind
    // (reporting as their focus goes) change nothing of the device now chosen.
    QPointer<IpAddressInput> leftBehind = page->findChild<IpAddressInput *>("ip");
    // The old input now reads 192.168.1.77. If its late report were taken for row 1, EXTRA-2 would
    // lose its own address.
    leftBehind->field(3)->setText("77");
    state().select(1);
    // Choosing a row may already have deleted the old input; the QPointer is then null.
    if (leftBehind)
        leftBehind->_notifyChange();
    EXPECT_EQ(state().devicesList().at(1).ip, "10.1.1.2") << "no mixed address";
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->findChild<IpAddressInput *>("ip")->address() == "10.1.1.2"; }));
    EXPECT_TRUE(page->findChild<QCheckBox *>("dhcp")->isChecked());
    EXPECT_TRUE(page->findChild<QRadioButton *>("netType.2")->isChecked());
    state().select(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->findChild<IpAddressInput *>("gateway")->address() == "192.168.1.1"; }));
    EXPECT_FALSE(page->findChild<QCheckBox *>("dhcp")->isChecked());
    EXPECT_TRUE(page->findChild<QRadioButton *>("netType.1")->isChecked());

    // Edits in the panel go into the selected device; the interface choice is the device's.
    auto *ip = page->findChild<IpAddressInput *>("ip");
    ip->field(3)->setText("99");
    ip->_notifyChange();
    EXPECT_EQ(state().devicesList().at(0).ip, "192.168.1.99");
    page->findChild<QCheckBox *>("dhcp")->click();
    EXPECT_TRUE(state().devicesList().at(0).dhcp);
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    page->findChild<QRadioButton *>("netType.2")->click();
    // The click on the other interface leaves the device as it is, and the panel goes back to
    // showing the device's own choice.
    EXPECT_EQ(state().devicesList().at(0).netType, 1);
    EXPECT_TRUE(page->findChild<QRadioButton *>("netType.1")->isChecked());
}

TEST_F(BroadcastTest, FailedOrUnusableSearchesAreHandled)
{
    // One good search first, so that a list kept and a list emptied can be told apart below.
    testsupport::await(state().search());
    ASSERT_EQ(state().devicesList().size(), 1);

    // A refused search: a toast, the list stays.
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "BroadcastRecv";
    refuse.code = 1004;
    const int rule = sim.addRule(refuse);
    testsupport::await(state().search());
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("BroadcastSearchErr")});
    EXPECT_EQ(state().devicesList().size(), 1);
    sim.removeRule(rule);

    // An entry without a text address: the list is emptied, no toast, the error is reported.
    QStringList reported;
    // The observer refers to a local list, so it is taken off again before that list goes out of
    // scope.
    error_hooks::setObserver([&reported](const QString &line) { reported.append(line); });
    ToastService::clearRecord();
    // IP is a number here, and this one entry spoils the whole reply: NET-1 disappears from the
    // list as well.
    sim.addListEntry("broadcast", Json::parse(R"({"SN":"BAD","IP":7,"mask":"x","gateway":"y"})"));
    testsupport::await(state().search());
    error_hooks::setObserver(nullptr);
    EXPECT_TRUE(state().devicesList().isEmpty());
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(BroadcastTest, SaveSendsTheStepsTheDhcpSwitchCalls)
{
    testsupport::await(state().search());
    struct Case {
        bool dhcp;
        QString ip, mask, gateway;
        std::vector<std::string> packets;
    };
    // With DHCP on, the addresses are not sent. With it off, each address that is not empty gets a
    // packet and the DHCP key follows them. A blank mask and gateway use up no packet numbers, so
    // the DHCP key is packet 3 in the second case and 5 in the third. Saving and the reset come
    // last, in that order.
    const QList<Case> cases{
        {true, "192.168.1.77", "255.255.0.0", "192.168.1.254",
         {"1 unlock_para", "2 key100=1", "3 save_param_zone", "4 reset_printer"}},
        {false, "192.168.1.77", "", "",
         {"1 unlock_para", "2 key101=192.168.1.77", "3 key100=0", "4 save_param_zone", "5 reset_printer"}},
        {false, "192.168.2.8", "255.255.0.0", "192.168.2.1",
         {"1 unlock_para", "2 key101=192.168.2.8", "3 key102=255.255.0.0", "4 key103=192.168.2.1", "5 key100=0",
          "6 save_param_zone", "7 reset_printer"}},
    };
    for (const Case &c : cases) {
        // Each save ends in a reset, so the simulated printer has to finish restarting before the
        // next case talks to it.
        sim.finishRestart("lan");
        sim.clearRecords();
        ToastService::clearRecord();
        state().setIp(c.ip);
        state().setMask(c.mask);
        state().setGateway(c.gateway);
        state().setDhcp(c.dhcp);
        testsupport::await(state().save());
        EXPECT_EQ(setPackets(), c.packets);
        EXPECT_EQ(ToastService::toasts(), QStringList{tr("设置成功")});
        EXPECT_FALSE(ToastService::loadingShown());
    }
    // The device took the last settings: a new search finds it at its new address.
    sim.finishRestart("lan");
    testsupport::await(state().search());
    ASSERT_EQ(state().devicesList().size(), 1);
    EXPECT_EQ(state().devicesList().at(0).ip, "192.168.2.8");
    EXPECT_EQ(state().devicesList().at(0).gateway, "192.168.2.1");
}

TEST_F(BroadcastTest, AStepThatIsNeverAcceptedEndsTheSave)
{
    // A device the search lists but that never answers a set packet.
    sim.addListEntry("broadcast", Json::parse(R"({"SN":"AB1","IP":"10.0.0.9","mask":"255.0.0.0",
                                                  "gateway":"10.0.0.1","port":9100,"dhcp":"STATIC","type":"LAN"})"));
    testsupport::await(state().search());
    ASSERT_EQ(state().devicesList().size(), 2);
    // Row 0 is NET-1, which does answer; AB1 exists only as a list entry.
    state().select(1);
    sim.clearRecords();
    testsupport::await(state().save());
    // The unlock step is sent three times, each time under a new packet number, so a late reply to
    // packet 1 does not pass for packet 2. After the third the save stops with that step's
    // message, and no key is sent.
    EXPECT_EQ(setPackets(), (std::vector<std::string>{"1 unlock_para", "2 unlock_para", "3 unlock_para"}));
    EXPECT_EQ(sim.requests("BroadcastSend")[0].json()["params"]["data"],
              "63 66 67 22 41 42 31 22 01 1B 1C 26 20 56 31 20 64 6F 20 22 75 6E 6C 6F 63 6B 5F 70 61 72 61 22 0D 0A 15");
    EXPECT_EQ(sim.requests("BroadcastSend")[0].json()["params"]["timeout"], 2000);
    EXPECT_EQ(sim.requests("BroadcastRecv")[0].json()["params"]["timeout"], 1000);
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("UnlockSettingErr")});
    EXPECT_FALSE(ToastService::loadingShown());

    // An address the key cannot hold ends the save with its step's message.
    state().select(0);
    // Unlocking still succeeds here. The address key then cannot be built, so packet 2 is not sent
    // and neither are the save and reset steps.
    state().setIp(QStringLiteral("192.168..9"));
    ToastService::clearRecord();
    sim.clearRecords();
    testsupport::await(state().save());
    EXPECT_EQ(setPackets(), std::vector<std::string>{"1 unlock_para"});
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("IpSettingErr")});
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(BroadcastTest, NothingIsSentWithoutADeviceOrASerialNumber)
{
    // No search has run, so there is no device to save, and save() ends without a request or a
    // toast.
    testsupport::await(state().save());
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_TRUE(ToastService::toasts().isEmpty());

    // An empty serial number is still text, so the entry is listed and the check falls to save().
    // It is row 1, behind NET-1.
    sim.addListEntry("broadcast", Json::parse(R"({"SN":"","IP":"10.0.0.9","mask":"255.0.0.0","gateway":"10.0.0.1"})"));
    testsupport::await(state().search());
    state().select(1);
    sim.clearRecords();
    testsupport::await(state().save());
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("sn号不允许为空")});
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(BroadcastTest, TheDialogOpensEmptyAndItsCloseButtonClosesIt)
{
    QWidget context;
    QPointer<WidgetDialog> dialog = BroadcastSet::open(&context);
    ASSERT_TRUE(dialog);
    auto *content = dialog->findChild<BroadcastSet *>();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->state()->devicesList().isEmpty());
    EXPECT_EQ(content->state()->selectedIndex(), 0);
    EXPECT_EQ(dialog->frame()->frameWidth(), int(DesignSize::w(974)));
    ASSERT_NE(dialog->frame()->closeButton(), nullptr);
    // onClose() returns the callback, and the second pair of parentheses runs it.
    content->onClose()();
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST_F(BroadcastTest, ClosingTheDialogWhileAJobWaitsEndsTheJobWithoutTouchingIt)
{
    struct Case {
        const char *button;
        std::vector<std::string> packets; // the set packets sent in all
    };
    // The dialog goes while the first reply is held: the search's list reply, or the reply to
    // the save's unlock packet. Whatever the reply then says, nothing more is sent or shown.
    const QList<Case> cases{{"search", {}}, {"save", {"1 unlock_para"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        QWidget context;
        QPointer<WidgetDialog> dialog = BroadcastSet::open(&context);
        ASSERT_TRUE(dialog);
        // This search runs before the hold rule is added, so the save button has a device to work
        // on.
        testsupport::await(dialog->findChild<BroadcastSet *>()->state()->search());
        ASSERT_EQ(dialog->findChild<BroadcastSet *>()->state()->devicesList().size(), 1);
        sim.clearRecords();
        ToastService::clearRecord();
        zuno_sim::ScriptRule hold;
        hold.funcname = "BroadcastRecv";
        hold.hold = true;
        const int rule = sim.addRule(hold);

        auto *button = dialog->findChild<InsButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        button->click();
        // One request in flight means that the job has sent its packet and now waits for the held
        // reply, so the close falls in the middle of it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.inFlight() == 1; }));
        EXPECT_TRUE(ToastService::loadingShown());
        // What the close button runs.
        dialog->findChild<BroadcastSet *>()->onClose()();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog; })) << "the dialog deletes itself once closed";

        // The reply arrives when the dialog is gone. The job still has to end, which shows in the
        // loading display going away.
        sim.release(rule);
        ASSERT_TRUE(testsupport::waitUntil([] { return !ToastService::loadingShown(); }));
        // Room for anything the job would still send.
        testsupport::pumpEvents(std::chrono::milliseconds(100));
        // For the search the list is empty, as setPackets() leaves the search command out; for the
        // save it stops at the unlock packet.
        EXPECT_EQ(setPackets(), c.packets);
        EXPECT_TRUE(ToastService::toasts().isEmpty());
        EXPECT_EQ(sim.inFlight(), 0);
        // Without this the next case's first search would be held too.
        sim.removeRule(rule);
    }
}

} // namespace
