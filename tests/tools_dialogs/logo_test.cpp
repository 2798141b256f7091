// The logo setting: the reply decoding and slot packing, and the dialog reading and writing
// the logo parameter of the first printer of the batch.
#include "device_tools/logo/logo_setting_page.h"
#include "device_tools/logo/logo_setting_service.h"

#include "core/tool/localization.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/select_widget.h"

#include "device/device_fixture.h"
#include "support/idle.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

TEST(LogoReplies, ImageListsAreDecodedInOrderWithoutRepeats)
{
    struct Case {
        const char *data;
        QStringList codes;
    };
    // A code is two characters, each sent as the hexadecimal value of its ASCII code: 30 31 30 32
    // gives "01" and "02". A second run with the same codes adds nothing. In the last row 31 32
    // gives "12", 00 ends the run, 35 36 gives "56", and the single 37 is dropped.
    const Case cases[] = {
        {"37 72 40 30 31 30 32 00", {"01", "02"}},
        {"37 72 40 30 31 30 32 00 37 72 40 30 31 30 32 00", {"01", "02"}},
        {"37 72 40 00", {}},
        {"", {}},
        // Only the first code of a run must start with a digit.
        {"37 72 40 30 31 41 42 00", {"01", "AB"}},
        // Bytes before a run that are not digits are skipped; a piece that is not hexadecimal
        // is dropped.
        {"ff 41 zz 33 34 00", {"34"}},
        // A run ends at a pair starting with 00, and an odd last byte is not a code.
        {"37 72 40 31 32 00 35 36 37", {"12", "56"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogoSettingService::_parseEscImageList(QString::fromLatin1(c.data)), c.codes) << c.data;
    // Any blanks separate the pieces and "zz" is left out, but a single digit still counts as a
    // byte: "2" becomes 2.
    EXPECT_EQ(LogoSettingService::_hexToBytes(QStringLiteral("  41\t zz 2 ")), (QList<int>{0x41, 2}));
}

TEST(LogoReplies, SlotsPackModeAndImageAndTheValueHoldsSlotOneFirst)
{
    // The top two bits hold the mode and the low six the image number: 0x41 is 1 * 64 + 1, so mode
    // 1 and image 1. 0xff gives the largest values, mode 3 and image 63.
    EXPECT_EQ(LogoSlotSetting::unpack(0x41), (LogoSlotSetting{1, 1}));
    EXPECT_EQ(LogoSlotSetting::unpack(0x02), (LogoSlotSetting{0, 2}));
    EXPECT_EQ(LogoSlotSetting::unpack(0xff), (LogoSlotSetting{3, 63}));
    const LogoConfig config{LogoSlotSetting{1, 1}, LogoSlotSetting{2, 63}};
    // Slot 1 packs to 1 * 64 + 1 = 65 and slot 2 to 2 * 64 + 63 = 191. Slot 1 is the low byte, so
    // the value is 65 + 256 * 191 = 48961.
    EXPECT_EQ(config.value(), 65 + 256 * 191);
    // An image number of 64 or more keeps its low six bits.
    EXPECT_EQ((LogoSlotSetting{0, 70}).pack(), 6);

    struct Number {
        const char *code;
        std::optional<int> number;
    };
    // Number 63 stands for no logo and belongs to the empty code. The code "63" is therefore
    // refused, as writing it would remove the logo without a word; the largest usable number is
    // 62.
    for (const Number &n : {Number{"", 63}, Number{"01", 1}, Number{"62", 62}, Number{"63", std::nullopt},
                            Number{"70", std::nullopt}, Number{"-1", std::nullopt}, Number{"AB", std::nullopt}})
        EXPECT_EQ(LogoSettingBloc::_imageNumberOf(QString::fromLatin1(n.code)), n.number) << n.code;
    const QStringList listed{"AB", "01", "1", "02"};
    // Codes are compared by number, and the first match in the list wins: "01" and "1" both mean
    // 1, and "01" comes first. "AB" has no number and is passed over.
    EXPECT_EQ(LogoSettingBloc::_resolveImageName(listed, 1), QStringLiteral("01"));
    EXPECT_EQ(LogoSettingBloc::_resolveImageName(listed, 2), QStringLiteral("02"));
    EXPECT_EQ(LogoSettingBloc::_resolveImageName(listed, 5), QString());
    EXPECT_EQ(LogoSettingBloc::_resolveImageName({"63"}, 63), QString()) << "63 is no logo";

    EXPECT_EQ(LogoSettingService::keyIdForModel(QStringLiteral("MZ 7021")), 351);
    // The model name must match exactly: a trailing space or small letters already lead to the
    // general key 7.
    for (const char *other : {"MZ 7021 ", "mz 7021", "QL-203", ""})
        EXPECT_EQ(LogoSettingService::keyIdForModel(QString::fromLatin1(other)), 7) << other;
}

TEST(LogoReplies, AStepFailsOnANonZeroCodeOrWithoutAReply)
{
    using promise::Json;
    // A reply without a code counts as success, while no reply at all is a failure. The message is
    // preferred as the reason, and the bare code is used when there is none.
    const std::vector<std::pair<promise::Reply, std::optional<std::string>>> cases = {
        {std::nullopt, "\"setkey\" fail: no reply"},
        {Json{{"msg", "x"}}, std::nullopt},
        {Json{{"code", 0}, {"msg", "ok"}}, std::nullopt},
        {Json{{"code", 5}, {"msg", "refused"}}, "\"setkey\" fail: refused"},
        {Json{{"code", 5}}, "\"setkey\" fail: 5"},
    };
    for (const auto &[reply, failure] : cases) {
        // Stays empty when nothing is thrown, so successes and failures go through the same
        // comparison below.
        std::optional<std::string> thrown;
        try {
            LogoSettingService::_checkResult(reply, QStringLiteral("\"setkey\""));
        } catch (const std::runtime_error &e) {
            thrown = e.what();
        }
        EXPECT_EQ(thrown, failure) << (reply ? reply->dump() : "none");
    }
}

class LogoTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The language files are among the assets, so they must be in place before the locale is
        // set. A failed assertion in SetUp keeps the test body from running.
        programDir.copyAssets();
        ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
    }
    void TearDown() override
    {
        // Runs before the base class takes the device side down. The pointer is null if a test has
        // already deleted the dialog, and deleting null does nothing.
        delete dialog.data();
        DeviceTest::TearDown();
    }
    // Device "a" (row 1): an ESC/POS printer with the images 01 and 02 whose logo parameter
    // holds 41 02, connected and selected.
    zuno_sim::DeviceSpec printer(const char *model = "QL-203", int keyId = 7)
    {
        zuno_sim::DeviceSpec spec = usbDevice("a", 1);
        spec.escposName = "QR-80";
        spec.nvGraphics = {"01", "02"};
        spec.keys[keyId] = {0x41, 0x02};
        spec.requireUnlock = true;
        // Besides building the spec, this changes the model in the first row of the application's
        // printer list, which the choice of key depends on. The list must not be empty when this
        // is called.
        HttpApi::printerAllList.first()->deviceRecord.model = QString::fromLatin1(model);
        return spec;
    }
    void open()
    {
        dialog = new LogoSettingDialog([this] { ++closes; });
        dialog->present();
        // Reading ends first, then the remaining tasks and posted events. A failed assertion in
        // these helpers leaves the helper and not the calling test.
        ASSERT_TRUE(waitUntil([&] { return !dialog->bloc()->state().loading; }));
        ASSERT_TRUE(testsupport::waitIdle());
    }
    void pressSet()
    {
        dialog->view()->setButton()->click();
        // When a set is refused before any saving starts, this can hold at once; waitIdle() then
        // lets the toast and other late events arrive.
        ASSERT_TRUE(waitUntil([&] { return !dialog->bloc()->state().saving; }));
        ASSERT_TRUE(testsupport::waitIdle());
    }
    static void pick(SelectWidget *select, const QString &label)
    {
        // The popup is reached through the open list, so opening comes first. Items are found by
        // their translated label, and a label that is absent fails the test instead of choosing
        // nothing.
        ASSERT_TRUE(select->openList());
        const QList<SelItem> &items = select->params().items;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).label == label)
                return select->popup()->choose(i);
        FAIL() << "no item " << label.toStdString();
    }
    QStringList labels(SelectWidget *select) const
    {
        QStringList out;
        for (const SelItem &item : select->params().items)
            out.append(item.label);
        return out;
    }

    // Becomes null when the dialog is deleted, which lets both the tests and TearDown delete it.
    QPointer<LogoSettingDialog> dialog;
    int closes = 0;
};

TEST_F(LogoTest, OpeningReadsTheImagesAndBothSlots)
{
    connectAll({printer()});
    open();
    const LogoSettingState &state = dialog->bloc()->state();
    EXPECT_EQ(state.imageList, (QStringList{"01", "02"}));
    // The stored bytes are 41 02: 0x41 is mode 1 with image 1, shown as "01", and 0x02 is mode 0
    // with image 2, shown as "02".
    EXPECT_EQ(state.logo1Image, QStringLiteral("01"));
    EXPECT_EQ(state.logo1Mode, 1);
    EXPECT_EQ(state.logo2Image, QStringLiteral("02"));
    EXPECT_EQ(state.logo2Mode, 0);
    EXPECT_EQ(dialog->frame()->titleLabel()->text(), translate(QStringLiteral("logoSet")));
    EXPECT_TRUE(dialog->view()->controls()->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->view()->loadingIndicator()->isVisibleTo(dialog));
    // The entry for no logo comes before the printer's own images.
    EXPECT_EQ(labels(dialog->view()->pictureSelect(1)), (QStringList{translate(QStringLiteral("logoNone")), "01", "02"}));
    EXPECT_EQ(dialog->view()->pictureSelect(2)->shownLabel(), QStringLiteral("02"));
    EXPECT_EQ(dialog->view()->modeSelect(1)->shownLabel(), translate(QStringLiteral("logoMode1")));
    EXPECT_TRUE(sim.actions("a").empty()) << "opening writes nothing";

    // The close icon runs the opener's callback and closes the dialog.
    QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LogoTest, SetWritesBothSlotsUnlockingStoringAndRestarting)
{
    connectAll({printer()});
    open();
    pick(dialog->view()->pictureSelect(2), translate(QStringLiteral("logoNone")));
    pick(dialog->view()->modeSelect(2), translate(QStringLiteral("logoMode2")));
    pressSet();
    // Slot 1 was not touched and keeps 0x41. Slot 2 becomes mode 2 with no image: 2 * 64 + 63 =
    // 191, or 0xbf.
    EXPECT_EQ(sim.key("a", 7), (zuno_sim::Bytes{0x41, 0xbf})) << "65 + 256 * 191, slot 1 first";
    // The order is part of the check: this device demands the unlock before it takes a parameter,
    // and the value has to be stored before the restart.
    EXPECT_EQ(sim.actions("a"), (std::vector<std::string>{"unlock_para", "save_param_zone", "reset_printer"}));
    EXPECT_EQ(ToastService::toasts().last(), translate(QStringLiteral("logoSetSuccessRestarting")));
}

TEST_F(LogoTest, TheModelMz7021UsesItsOwnKeyAndAnUnknownModeIsWrittenBack)
{
    zuno_sim::DeviceSpec spec = printer("MZ 7021", 351);
    // 0xc1 is 3 * 64 + 1, a mode the list does not offer, and 0x3f is mode 0 with number 63.
    spec.keys[351] = {0xc1, 0x3f}; // slot 1 mode 3, slot 2 no logo
    connectAll({spec});
    open();
    EXPECT_EQ(dialog->bloc()->keyId(), 351);
    EXPECT_EQ(dialog->bloc()->state().logo1Mode, 3);
    EXPECT_TRUE(dialog->view()->modeSelect(1)->shownLabel().isEmpty()) << "no entry for mode 3";
    EXPECT_TRUE(dialog->bloc()->state().logo2Image.isEmpty());
    pressSet();
    // The mode without an entry is kept in the state and written back unchanged, so a set does not
    // alter a slot the operator left alone.
    EXPECT_EQ(sim.key("a", 351), (zuno_sim::Bytes{0xc1, 0x3f}));
    // The general key must stay absent on this model.
    EXPECT_EQ(sim.key("a", 7), std::nullopt);
}

TEST_F(LogoTest, FailuresAreToldAndSendNothingFurther)
{
    // No printer: said on opening and on "set", nothing sent.
    open();
    EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("ConnectPrint"))});
    pressSet();
    EXPECT_EQ(ToastService::toasts().size(), 2);
    EXPECT_EQ(sim.requestCount(), 0u);
    // open() just points to a new dialog and does not delete the earlier one, so that has to
    // happen here.
    delete dialog.data();

    // A parameter reply of the wrong length: the read fails, the dialog shows its controls.
    zuno_sim::DeviceSpec spec = printer();
    // One byte instead of two, so there is nothing to unpack for slot 2.
    spec.keys[7] = {0x41};
    connectAll({spec});
    ToastService::clearRecord();
    open();
    EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("logoReadFail"))});
    // The printer does have images, yet a failed read shows none of them.
    EXPECT_TRUE(dialog->bloc()->state().imageList.isEmpty());
    EXPECT_TRUE(dialog->view()->controls()->isVisibleTo(dialog));
    delete dialog.data();

    // A key code that is not a number, or whose number does not fit a slot (0 to 62): refused
    // before anything is sent.
    sim.setKey("a", 7, {0x41, 0x02});
    open();
    for (const char *code : {"AB", "70", "63"}) {
        // These codes are not in the printer's list and could not be picked there, so the event is
        // sent to the bloc directly.
        dialog->bloc()->add(LogoSettingEvent::logo1ImageChanged{QString::fromLatin1(code)});
        ToastService::clearRecord();
        sim.clearRecords();
        pressSet();
        EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("logoImageInvalid"))}) << code;
        EXPECT_EQ(sim.requestCount(), 0u) << code;
    }

    // The printer refuses the unlock: the failure is shown and nothing else is sent.
    dialog->bloc()->add(LogoSettingEvent::logo1ImageChanged{QStringLiteral("02")});
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteData";
    refuse.code = 1004;
    refuse.msg = "locked";
    // Refuses just the first write, which is the unlock. A dialog that carried on would get its
    // later writes through, and the request count below would show it.
    refuse.times = 1;
    sim.addRule(refuse);
    ToastService::clearRecord();
    pressSet();
    EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("operationFail"))
                                                      .replace("{0}", "Exception: \"unlock_para\" fail: locked")});
    EXPECT_EQ(sim.requests("WriteData").size(), 1u);
    EXPECT_EQ(sim.key("a", 7), (zuno_sim::Bytes{0x41, 0x02}));
}

TEST_F(LogoTest, NoReplyOrADifferentReadBackIsNeverSaved)
{
    connectAll({printer()});
    open();
    // The value to write is now 42 02, since mode 1 with image 2 is 1 * 64 + 2 = 66. It differs
    // from the stored 41 02, which the second half of the test relies on.
    dialog->bloc()->add(LogoSettingEvent::logo1ImageChanged{QStringLiteral("02")});

    const QString saved = translate(QStringLiteral("logoSetSuccessRestarting"));
    // The printer does not answer the write.
    zuno_sim::ScriptRule silent;
    silent.funcname = "WriteData";
    silent.drop = true;
    silent.skip = 1; // the unlock passes, the write (every attempt) goes unanswered
    const int rule = sim.addRule(silent);
    ToastService::clearRecord();
    pressSet();
    // value(0) gives an empty string when there is no toast. That alone would pass here, so the
    // next check also asks for the reason.
    EXPECT_NE(ToastService::toasts().value(0), saved);
    EXPECT_TRUE(ToastService::toasts().value(0).contains("\"setkey\" fail: no reply"))
        << ToastService::toasts().value(0).toStdString();
    // Without this the second set would fail at the write again and not get as far as reading
    // back.
    sim.removeRule(rule);

    // The printer answers the write but keeps another value.
    zuno_sim::ScriptRule other;
    other.funcname = "WriteAndReadData_Value_Key";
    // The printer reports success but returns the old 41 02 where 42 02 was written, so a code of
    // 0 is not enough to call the value saved.
    other.merge = nlohmann::json{{"code", 0}, {"data", "41 02"}};
    sim.addRule(other);
    ToastService::clearRecord();
    pressSet();
    EXPECT_NE(ToastService::toasts().value(0), saved);
    EXPECT_TRUE(ToastService::toasts().value(0).contains("readback differs")) << ToastService::toasts().value(0).toStdString();
    // A failed set must release the flag, or the button would stay disabled.
    EXPECT_FALSE(dialog->bloc()->state().saving);
}

TEST_F(LogoTest, ASecondSetWhileSavingIsIgnored)
{
    connectAll({printer()});
    open();
    zuno_sim::ScriptRule hold;
    hold.funcname = "WriteData";
    // Holds the first write, the unlock, so the saving state lasts until the release.
    hold.hold = true;
    const int rule = sim.addRule(hold);
    dialog->view()->setButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->bloc()->state().saving; }));
    EXPECT_TRUE(dialog->view()->setButton()->params().disabled);
    // The button is disabled by now and a click would do nothing, so the event goes straight to
    // the bloc to test its own guard.
    dialog->bloc()->add(LogoSettingEvent::saved{});
    sim.release(rule);
    ASSERT_TRUE(waitUntil([&] { return !dialog->bloc()->state().saving && sim.actions("a").size() >= 3; }));
    // Each action appears once; a second run would have repeated them.
    EXPECT_EQ(sim.actions("a"), (std::vector<std::string>{"unlock_para", "save_param_zone", "reset_printer"}));
    EXPECT_FALSE(dialog->view()->setButton()->params().disabled);
}

} // namespace

namespace {

TEST_F(LogoTest, TheBoxesOfBothLogosStartAtOnePositionInEachLanguage)
{
    connectAll({printer()});
    for (const char *locale : {"en-US", "ru-RU"}) {
        ASSERT_TRUE(Localization::instance().setLocale(QString::fromLatin1(locale)));
        // The dialog is opened anew after the language change, so its labels are laid out with the
        // new texts.
        delete dialog.data();
        open();
        LogoSettingView *view = dialog->view();
        // The picture box of logo 1 is the reference. Positions are mapped to the view, because
        // each box sits in a parent of its own and their raw coordinates could not be compared.
        const int first = view->pictureSelect(1)->box()->mapTo(view, QPoint(0, 0)).x();
        for (int slot : {1, 2}) {
            EXPECT_EQ(view->pictureSelect(slot)->box()->mapTo(view, QPoint(0, 0)).x(), first) << locale << " logo " << slot;
            EXPECT_EQ(view->modeSelect(slot)->box()->mapTo(view, QPoint(0, 0)).x(), first) << locale << " logo " << slot;
        }
    }
    // The language belongs to one shared instance, so it is set back for whatever runs next.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
}

} // namespace
