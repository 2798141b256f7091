// The value rules of the form: dots and millimetres, the buzzer bytes, the Wi-Fi name repair
// and the values the printers cannot take.
#include "ui_kit/form/deal_buzzer.h"
#include "ui_kit/form/form_checks.h"
#include "ui_kit/form/form_units.h"
#include "ui_kit/form/wifi_name.h"

#include "form_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using formtest::Json;

// The conversion is dots * 25.4 / dpi, rounded: 45 dots at 203 dpi are 5.63 mm and give 6. At 254
// dpi a millimetre is exactly ten dots, so 15 and -15 land on a true half and must give 2 and -2.
TEST(FormUnits, DotsAndMillimetresRoundHalvesAwayFromZero)
{
    struct Case {
        double dots;
        int dpi;
        qint64 millimetres;
    };
    const Case toMillimetres[] = {{45, 203, 6},  {8, 203, 1},    {832, 203, 104}, {3, 203, 0},
                                  {0, 300, 0},   {-45, 203, -6}, {10, 254, 1},    {15, 254, 2}, // 1.5 -> 2
                                  {-15, 254, -2}};
    for (const Case &c : toMillimetres)
        EXPECT_EQ(form_units::dotsToMillimetres(c.dots, c.dpi), c.millimetres) << c.dots << "@" << c.dpi;

    // The way back is mm * dpi / 25.4: 10 mm at 203 dpi are 79.92 dots and give 80. The two
    // directions are not exact inverses: 832 dots become 104 mm, but 104 mm become 831 dots.
    const std::vector<std::tuple<double, int, qint64>> toDots = {{10, 203, 80}, {10, 300, 118}, {1.27, 200, 10},
                                                                 {0, 203, 0},   {-10, 203, -80}, {104, 203, 831}};
    for (const auto &[mm, dpi, dots] : toDots)
        EXPECT_EQ(form_units::millimetresToDots(mm, dpi), dots) << mm << "@" << dpi;
}

// RangeType must be 2, and a missing one does not count as 2. GetDPIType works the other way
// round: a 0 refuses, its absence does not. A source that is not an object converts nothing.
TEST(FormUnits, OneRuleDecidesWhichItemsConvert)
{
    const std::vector<std::pair<Json, bool>> cases = {
        {Json{{"GetDPIType", 1}, {"RangeType", 2}}, true},
        {Json{{"RangeType", 2}}, true}, // absent GetDPIType counts as not 0
        {Json{{"GetDPIType", 0}, {"RangeType", 2}}, false},
        {Json{{"GetDPIType", 1}, {"RangeType", 1}}, false},
        {Json{{"GetDPIType", 1}}, false},
        {Json::array(), false}};
    for (const auto &[source, converts] : cases)
        EXPECT_EQ(form_units::convertsMillimetres(source), converts) << source.dump();
}

// The result is a divisor when dots become millimetres, so 0 must not pass as a resolution. Blanks
// are not trimmed either: 203 with a blank before it is as unknown as an empty text.
TEST(FormUnits, OnlyAPositiveWholeNumberIsAKnownResolution)
{
    const std::vector<std::pair<const char *, std::optional<int>>> cases = {
        {"203", 203}, {"300", 300}, {"", std::nullopt}, {"0", std::nullopt}, {"-203", std::nullopt},
        {"20x", std::nullopt}, {" 203", std::nullopt}};
    for (const auto &[text, dpi] : cases)
        EXPECT_EQ(form_units::knownDpi(QString::fromLatin1(text)), dpi) << text;
}

// Indexes 0 to 3 pick a part and turn it from hex into decimal text, so 0a gives 10. Index 4 goes
// back to the first part and keeps its digits: 12 stays 12 where index 0 would give 18.
TEST(Buzzer, RepliesSplitIntoTheSwitchAndItsChildren)
{
    struct Case {
        const char *reply;
        int index;
        const char *value;
    };
    const Case cases[] = {{"01 03 05 02", 0, "1"}, {"01 03 05 02", 1, "3"}, {"01 03 05 02", 3, "2"},
                          {"0a ff 00 10", 0, "10"}, {"0a ff 00 10", 1, "255"}, {"0a ff 00 10", 2, "0"},
                          {"0a ff 00 10", 3, "16"}, {"12 ff 00 10", 4, "12"}}; // index 4: first part as decimal
    for (const Case &c : cases)
        EXPECT_EQ(deal_buzzer::getBuzzerData(c.reply, c.index), c.value) << c.reply << " #" << c.index;
    // An index beyond the parts, an empty reply and a part that is not hex all throw, so none of
    // them can pass for a value of 0.
    for (const auto &[reply, index] : std::vector<std::pair<const char *, int>>{{"01 03", 2}, {"", 0}, {"zz 01", 0}})
        EXPECT_THROW(deal_buzzer::getBuzzerData(reply, index), std::invalid_argument) << reply;
}

// Two digits are a minimum, not a limit: 7 is padded to 07, while 256 gives three digits, 100. The
// result is therefore not sure to be one byte.
TEST(Buzzer, DecimalToHex)
{
    for (const auto &[in, out] : std::vector<std::pair<const char *, const char *>>{
             {"7", "07"}, {"255", "ff"}, {"", "00"}, {"0", "00"}, {"256", "100"}})
        EXPECT_EQ(deal_buzzer::decimalToHex(in), out) << in;
    EXPECT_THROW(deal_buzzer::decimalToHex("x1"), std::invalid_argument);
}

// The switch fills bits 0 to 7 and each child the next eight bits, in the order of the child list:
// 1 + 3*256 + 5*65536 + 2*16777216 = 33882881, which is 0x02050301.
TEST(Buzzer, TheSwitchIsTheLowestByteOfTheComposedValue)
{
    const Json buzzer{{"KeyID", 219}};
    const QStringList children{"a", "b", "c"};
    struct Case {
        const char *name;
        FormData values; // the children's values
        std::optional<FormValue> onOff;
        std::optional<QString> composed; // none: refused
    };
    // A missing value counts as 0, for children and switch alike, and so does an empty child. A
    // child of 256 is refused, as it would spill into the next child's byte. Three children at 255
    // give 4294967040, more than a signed 32-bit number holds, so the sum must be unsigned or
    // wider.
    const Case cases[] = {
        {"four bytes", {{"a", Json("3")}, {"b", Json("5")}, {"c", Json("2")}}, Json("1"), QString::number(0x02050301)},
        {"an empty child", {{"a", Json("3")}, {"b", Json("")}}, Json("1"), QString::number(0x00000301)},
        {"switch off", {{"a", Json("255")}, {"b", Json("255")}, {"c", Json("255")}}, Json("0"),
         QString::number(0xffffff00u)},
        {"no switch value", {{"a", Json("1")}}, std::nullopt, QString::number(0x00000100)},
        {"a child above 255", {{"a", Json("256")}}, Json("1"), std::nullopt},
        {"a negative child", {{"a", Json("-1")}}, Json("1"), std::nullopt},
        {"a child that is not a number", {{"a", Json("x")}}, Json("1"), std::nullopt},
    };
    for (const Case &c : cases) {
        const FormEntryList entries{FormEntry{c.onOff, "buzzer", buzzer, 0}};
        if (c.composed) {
            EXPECT_EQ(deal_buzzer::saveBuzzer(children, entries, c.values), *c.composed) << c.name;
        } else {
            EXPECT_THROW(deal_buzzer::saveBuzzer(children, entries, c.values), std::invalid_argument) << c.name;
        }
    }
}

// KeyID 251 and 219 both mark a buzzer field, so the list order decides, and the second one is
// ignored together with its children.
TEST(Buzzer, TheFirstBuzzerFieldOfTheListIsTheOne)
{
    auto f = [](const char *key, Json source) {
        auto field = std::make_shared<FormFieldModel>();
        field->key = key;
        field->source = std::move(source);
        return field;
    };
    const FormFieldList fields{f("plain", Json{{"KeyID", 150}}), f("noKey", Json::object()),
                               f("buzzer", Json{{"KeyID", 251}, {"ParamBindList", {"x", "y"}}}),
                               f("second", Json{{"KeyID", 219}, {"ParamBindList", {"z"}}})};
    EXPECT_EQ(deal_buzzer::getBuzzerKey(fields), "buzzer");
    EXPECT_EQ(deal_buzzer::readBuzzerListFormField(fields), (QStringList{"x", "y"}));
    const FormFieldList none{fields.at(0)};
    EXPECT_EQ(deal_buzzer::getBuzzerKey(none), "");
    // Without a buzzer field the list holds one empty name instead of being empty, so isEmpty()
    // does not tell whether there are children.
    const QStringList noChildren = deal_buzzer::readBuzzerListFormField(none);
    EXPECT_EQ(noChildren, QStringList{QString()});
    EXPECT_FALSE(deal_buzzer::checkISBuzzerChild("plain", noChildren));
}

TEST(WifiName, RepairOnlyWhatArrivedAsBytes)
{
    const QString cafe = QString::fromUtf8("Café");
    // Seven characters become 12 bytes (ü takes two, the last two characters three each), and each
    // byte arrives as a character below 256. A name with characters beyond that range cannot be
    // such bytes and is kept.
    const QString utf8AsBytes = QString::fromLatin1(QString::fromUtf8("Büro-网络").toUtf8());
    struct Case {
        const char *name;
        std::optional<QString> reported;
        std::optional<QString> stored;
    };
    // No reported name stays no name, while a pair of quotes with nothing inside gives an empty
    // name; a caller can tell the two apart.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"quotes and blanks", QStringLiteral("\"Office\"  "), QStringLiteral("Office")},
        {"only quotes", QStringLiteral("\"\""), QString()},
        {"UTF-8 bytes one per character", utf8AsBytes, QString::fromUtf8("Büro-网络")},
        {"a valid name with a Latin-1 letter", cafe, cafe},
        {"a valid name beyond Latin-1", QString::fromUtf8("  \"网络 5G\""), QString::fromUtf8("网络 5G")},
        {"ASCII", QStringLiteral("Guest"), QStringLiteral("Guest")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wifi_name::fixWifiNameEncoding(c.reported), c.stored) << c.name;
}

class Refusals : public formtest::FormBasics {};

// An empty or missing address is accepted, so a field may be left blank. A MAC address needs six
// groups of two hex digits between colons; five colons alone also make six groups, but empty ones,
// so counting groups is not enough.
TEST_F(Refusals, AddressesThePrinterCannotTake)
{
    FormFieldModel ip;
    ip.type = "ip";
    ip.label = "IP address";
    FormFieldModel mac;
    mac.type = "mac";
    mac.label = "MAC address";
    struct Case {
        const FormFieldModel *field;
        std::optional<FormValue> value;
        bool refused;
    };
    const Case cases[] = {{&ip, Json("192.168.1.80"), false}, {&ip, Json("0.0.0.0"), false},
                          {&ip, Json("255.255.255.255"), false}, {&ip, Json(""), false},
                          {&ip, std::nullopt, false},          {&ip, Json("192.168.1.256"), true},
                          {&ip, Json("999.1.1.1"), true},      {&ip, Json("192.168..1"), true},
                          {&ip, Json("192.168.1"), true},      {&mac, Json("AA:BB:CC:00:11:ff"), false},
                          {&mac, Json(""), false},             {&mac, Json(":::::"), true},
                          {&mac, Json("AA:BB:::11:22"), true}, {&mac, Json("AA-BB-CC-00-11-22"), true},
                          {&mac, Json("AAA:BB:CC:00:11:22"), true}};
    for (const Case &c : cases) {
        const std::optional<QString> refusal = form_checks::editorRefusal(*c.field, c.value);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.field->type.toStdString() << " " << (c.value ? c.value->dump() : "none");
        if (refusal) {
            EXPECT_TRUE(refusal->contains(c.field->label)) << refusal->toStdString();
        }
    }
    EXPECT_EQ(*form_checks::editorRefusal(ip, Json("1.2.3.400")),
              translate("ipPartInvalid", {{"label", "IP address"}}));
}

// The switch is checked along with its children, and the message carries the label of the field at
// fault, not its key. An empty child passes, which fits the 0 it counts as in the composed value.
TEST_F(Refusals, EveryBuzzerByteMustFitInOneByte)
{
    auto f = [](const char *key, const char *label) {
        auto field = std::make_shared<FormFieldModel>();
        field->key = key;
        field->label = label;
        return field;
    };
    const FormFieldList fields{f("buzzer", "Buzzer"), f("volume", "Volume"), f("times", "Times")};
    const QStringList children{"volume", "times"};
    FormData values{{"buzzer", Json("1")}, {"volume", Json("255")}, {"times", Json("")}};
    EXPECT_EQ(form_checks::buzzerRefusal(fields, "buzzer", children, values), std::nullopt);
    values["times"] = Json("300");
    EXPECT_EQ(form_checks::buzzerRefusal(fields, "buzzer", children, values),
              translate("buzzerByteInvalid", {{"label", "Times"}}));
    values["times"] = Json("2");
    values["buzzer"] = Json("on");
    EXPECT_EQ(form_checks::buzzerRefusal(fields, "buzzer", children, values),
              translate("buzzerByteInvalid", {{"label", "Buzzer"}}));
    // values still holds the unfit switch value at this point; the empty key alone turns the check
    // off.
    EXPECT_EQ(form_checks::buzzerRefusal(fields, "", children, values), std::nullopt) << "no buzzer field";
}

} // namespace
