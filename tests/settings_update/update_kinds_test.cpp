// Which panels the update centre offers for a model's configuration, with their methods.
#include "system_setting/advanced_set/update_kinds.h"

#include <gtest/gtest.h>

namespace {

using update_kinds::Json;
using update_kinds::Kind;

// Puts the block together as JSON and passes it through UpdateParam::fromJson(), so the cases run
// on the real reader's result. Entries of extra are written last and would replace a base key of
// the same name.
orm::UpdateParam update(Json printer, Json wifi, Json extra = Json::object())
{
    Json block = {{"IsEnable", true}, {"FunctionType", 1}, {"PrinterUpdateParam", printer}, {"WiFiUpdateParam", wifi}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        block[it.key()] = it.value();
    return orm::UpdateParam::fromJson(block);
}

Json on(Json functionType) { return {{"IsEnable", true}, {"FunctionType", functionType}}; }
// Keeps a usable "FunctionType", so that "IsEnable" alone is what hides the panel.
const Json off = {{"IsEnable", false}, {"FunctionType", 1}};

// Panels are compared by index with the expected table, so their order on the page is checked
// along with their contents.
TEST(UpdateKinds, EveryEnabledKindInPageOrderWithItsMethodAndChooser)
{
    const auto param = update(on(8), on(1),
                              {{"ScreenReSourceUpdateParam", {{"IsEnable", true}}},
                               {"ScreenFirmwareUpdateParam", {{"IsEnable", true}}},
                               {"BluetoothUpdateParam", {{"IsEnable", true}}}});
    // The web panel comes from this second configuration and is still expected between the screen
    // firmware and Bluetooth panels: the order does not follow the source of the blocks.
    const Json files = {{"FontParam", on(5)}, {"WebFileDownloadParam", on(1)}};
    const auto panels = update_kinds::offeredPanels(param, files);

    struct Expected {
        Kind kind;
        const char *title;
        int chooser;
        bool drop;
        const char *start;
        const char *kindText;
        const char *method;
    };
    // The screen and Bluetooth blocks carry no "FunctionType" and still get "diy", so their method
    // does not depend on it. kindText goes into the download request as its type, hence the exact
    // spelling and capitals.
    const std::vector<Expected> expected = {
        {Kind::printerFirmware, "printerFireUpdate", 1, true, "upgrade", "firmware", "diy"},
        {Kind::wifiFirmware, "wifiFireUpdate", 2, true, "upgrade", "wifi firmware", "bin"},
        {Kind::font, "fontUpdate", 3, true, "down", "font", "diy"},
        {Kind::screenResource, "screenReSourceUpdate", 6, false, "upgrade", "screen ReSource", "diy"},
        {Kind::screenFirmware, "screenFirmwareUpdate", 5, false, "upgrade", "screen FirmWare", "diy"},
        {Kind::webFile, "webFileDownload", 0, true, "down", "webfile", "diy"},
        {Kind::btFirmware, "btFirmwareUpdate", 7, false, "upgrade", "bt firmware", "diy"},
    };
    // Asserted before the loop, which indexes panels by the size of the expected table.
    ASSERT_EQ(panels.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        const auto &p = panels[qsizetype(i)];
        EXPECT_EQ(p.kind, expected[i].kind);
        EXPECT_EQ(p.titleKey, expected[i].title);
        EXPECT_EQ(p.chooserIndex, expected[i].chooser);
        EXPECT_EQ(p.dropField, expected[i].drop);
        EXPECT_EQ(p.startKey, expected[i].start);
        EXPECT_TRUE(p.startShown);
        EXPECT_EQ(p.kindText, expected[i].kindText);
        EXPECT_EQ(p.method, expected[i].method);
    }
}

TEST(UpdateKinds, NothingEnabledGivesAnEmptyPage)
{
    EXPECT_TRUE(update_kinds::offeredPanels(update(off, off), {{"FontParam", off}}).isEmpty());
    // No update block at all, and a file configuration that is an array and not an object: both
    // count as nothing configured.
    EXPECT_TRUE(update_kinds::offeredPanels(std::nullopt, Json::array()).isEmpty());
    // Screen and Bluetooth blocks without "IsEnable" stay hidden.
    EXPECT_TRUE(update_kinds::offeredPanels(update(off, off, {{"BluetoothUpdateParam", {{"FunctionType", 1}}}}), {})
                    .isEmpty());
}

// The start button and the method of the printer, Wi-Fi and font panels by "FunctionType".
TEST(UpdateKinds, StartButtonAndMethodByFunctionType)
{
    // The function type is held as Json so that null can stand for a block without the key.
    struct Case {
        Kind kind;
        Json functionType;
        bool startShown;
        const char *method;
    };
    // Whether the button is shown and which method it has are decided separately, so a shown
    // button can have an empty method. Wi-Fi type 5 is such a case: the button appears, but the
    // Wi-Fi table has no entry for 5. Fonts behave likewise with type 6 or with none.
    const std::vector<Case> cases = {
        {Kind::printerFirmware, 10, true, "dfu-standard-WQD9"},
        {Kind::printerFirmware, 11, false, ""},
        {Kind::printerFirmware, 0, false, ""},
        // Wi-Fi: the button follows the printer table, the method the Wi-Fi table.
        {Kind::wifiFirmware, 2, true, "diy"},
        {Kind::wifiFirmware, 5, true, ""},
        {Kind::wifiFirmware, 11, false, ""},
        {Kind::font, 0, false, ""},
        {Kind::font, 6, true, ""},
        {Kind::font, Json(), true, ""},
        {Kind::font, 4, true, "bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " " << c.functionType.dump());
        // For null the key is left out altogether, which differs from writing a null value into
        // the block.
        const Json block = c.functionType.is_null() ? Json{{"IsEnable", true}} : on(c.functionType);
        // The kind under test is the one block switched on, so exactly one panel must come back
        // and panels[0] is the one meant.
        const auto param = update(c.kind == Kind::printerFirmware ? block : off, c.kind == Kind::wifiFirmware ? block : off);
        const auto panels = update_kinds::offeredPanels(param, {{"FontParam", c.kind == Kind::font ? block : off}});
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(panels[0].kind, c.kind);
        EXPECT_EQ(panels[0].startShown, c.startShown);
        EXPECT_EQ(panels[0].method, c.method);
    }
}

} // namespace
