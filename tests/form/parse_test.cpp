// Parsing a page's item list into form fields: kinds, visibility, options, languages, the
// millimetre limits and where a malformed item stops the parse.
#include "ui_kit/form/dynamic_form.h"

#include "core/request/http_api.h"

#include "ui_kit/form/form_units.h"

#include "form_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using formtest::baseItem;
using formtest::choice;
using formtest::Json;
using formtest::millimetreItem;
using formtest::parse;

// The tests share one method: build a well-formed item with baseItem or millimetreItem, change the
// member under test, wrap it in a list and look at the fields that come back. The printer
// resolution comes from HttpApi::connectedPrinterDpi, which lies outside the fixture, so a test
// that depends on it assigns it before parsing.
class Parse : public formtest::FormBasics {};

// Keeps the list's own order, so one comparison with a QStringList checks both which items
// survived and how they were sorted.
QStringList keysOf(const FormFieldList &fields)
{
    QStringList keys;
    for (const auto &f : fields)
        keys.append(f->key);
    return keys;
}

TEST_F(Parse, AnEmptyListGivesAnEmptyForm)
{
    EXPECT_TRUE(parse(Json::array()).isEmpty());
}

TEST_F(Parse, TextThatIsNotAListGivesNoFields)
{
    // Goes to parseForm directly because the parse helper takes JSON values and could not carry
    // broken text. The last text is a proper list, but its elements are not objects.
    for (const char *text : {"", "{", "{\"a\": 1}", "42", "[1, 2]"})
        EXPECT_TRUE(dynamic_form::parseForm(QString::fromUtf8(text), "en_US").isEmpty()) << text;
}

TEST_F(Parse, OnlyAFalseIsEnableDropsAnItem)
{
    struct Case {
        const char *name;
        std::optional<Json> isEnable; // none: member absent
        bool kept;
    };
    // An absent member and a JSON null both keep the item, so it takes an explicit false to drop
    // one.
    const Case cases[] = {{"false", Json(false), false}, {"true", Json(true), true},
                          {"absent", std::nullopt, true}, {"null", Json(nullptr), true}};
    for (const Case &c : cases) {
        Json item = baseItem("k", "K", 1);
        item.erase("IsEnable");
        if (c.isEnable)
            item["IsEnable"] = *c.isEnable;
        EXPECT_EQ(parse(Json::array({item})).size(), c.kept ? 1 : 0) << c.name;
    }
}

TEST_F(Parse, InputTypeChoosesTheEditorKind)
{
    // A missing InputType and the numbers 0 and 9 fall back to the plain input instead of stopping
    // the parse.
    const std::vector<std::pair<std::optional<int>, const char *>> cases = {
        {std::nullopt, "input"}, {1, "input"},       {2, "select"},     {3, "ip"},    {4, "mac"},
        {5, "inputNumber"},      {6, "password"},    {7, "radioGroup"}, {9, "input"}, {0, "input"}};
    for (const auto &[inputType, kind] : cases) {
        Json item = baseItem("k", "K", 1);
        item.erase("InputType");
        if (inputType)
            item["InputType"] = *inputType;
        const FormFieldList fields = parse(Json::array({item}));
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields.first()->type, QString::fromLatin1(kind)) << inputType.value_or(-1);
    }
}

TEST_F(Parse, OnlyAnEmptyBindParamGuidShowsAFieldAtStart)
{
    // Absent and null count as bound here: the field is shown at start just when the member is
    // present and is an empty text.
    const std::vector<std::pair<std::optional<Json>, bool>> cases = {
        {Json(""), false}, {std::nullopt, true}, {Json(nullptr), true}, {Json("basic.buzzer"), true}};
    for (const auto &[bind, hidden] : cases) {
        Json item = baseItem("k", "K", 1);
        item.erase("BindParamGUID");
        if (bind)
            item["BindParamGUID"] = *bind;
        EXPECT_EQ(parse(Json::array({item})).first()->hidden, hidden) << (bind ? bind->dump() : "absent");
    }
}

TEST_F(Parse, ParamBindListMarksControllingFieldsAndIsRequired)
{
    Json none = baseItem("a", "A", 1);
    Json some = baseItem("b", "B", 2);
    some["ParamBindList"] = Json::array({"a"});
    Json missing = baseItem("c", "C", 3);
    missing.erase("ParamBindList");
    // The item d is well formed and follows the broken c, so its absence from the result shows
    // that the parse stops there instead of skipping one item.
    const FormFieldList fields = parse(Json::array({none, some, missing, baseItem("d", "D", 4)}));
    ASSERT_EQ(keysOf(fields), (QStringList{"a", "b"})) << "the item without the list stops the parse";
    EXPECT_FALSE(fields.at(0)->hasParamBind);
    EXPECT_TRUE(fields.at(1)->hasParamBind);
}

TEST_F(Parse, AMalformedItemLeavesTheEarlierItemsInListOrder)
{
    Json items = Json::array();
    // ShowOrder runs 10, 9, 8, 7, 6, the reverse of the list order, so an unsorted and a sorted
    // result cannot be confused. With item 2 broken the result is k0, k1, where sorting would give
    // k1, k0.
    for (int i = 0; i < 5; ++i)
        items.push_back(baseItem("k" + std::to_string(i), "K", 10 - i));
    items[2].erase("IsReadOnly");
    EXPECT_EQ(keysOf(parse(items)), (QStringList{"k0", "k1"})) << "not sorted after a failure";

    items[2]["IsReadOnly"] = false;
    EXPECT_EQ(keysOf(parse(items)), (QStringList{"k4", "k3", "k2", "k1", "k0"})) << "sorted by ShowOrder";
}

TEST_F(Parse, RequiredMembersOfTheWrongTypeStopTheParse)
{
    // No value is coerced: the text "1" is not accepted as ShowOrder, nor the number 1 as the
    // boolean IsReadOnly. ParamTip has to be an object, so even an empty list fails.
    const std::vector<std::pair<const char *, Json>> cases = {
        {"GUID", Json(5)},           {"ParamName", Json(nullptr)}, {"LanguageList", Json("x")},
        {"ParamTip", Json::array()}, {"IsAllowNull", Json("no")},  {"ShowOrder", Json("1")},
        {"IsReadOnly", Json(1)},     {"InputType", Json("2")},     {"MaxLength", Json("8")}};
    for (const auto &[member, value] : cases) {
        Json bad = baseItem("bad", "Bad", 2);
        bad[member] = value;
        EXPECT_EQ(keysOf(parse(Json::array({baseItem("ok", "Ok", 1), bad}))), QStringList{"ok"}) << member;
    }
}

TEST_F(Parse, MembersOfTheField)
{
    Json item = baseItem("basic.name", "Printer name", 3);
    item["IsAllowNull"] = false;
    item["IsReadOnly"] = true;
    item["MaxLength"] = 8;
    item["MinValue"] = 2;
    item["MaxValue"] = 9;
    item.erase("IsAllowAll");
    item["ParamTip"]["TipName"] = "up to 8 letters";
    const FormFieldPtr f = parse(Json::array({item})).first();
    EXPECT_EQ(f->key, "basic.name");
    EXPECT_EQ(f->label, "Printer name");
    EXPECT_EQ(f->showOrder, 3);
    EXPECT_TRUE(f->required);
    EXPECT_TRUE(f->readOnly);
    EXPECT_FALSE(f->allowAll) << "IsAllowAll absent";
    EXPECT_EQ(f->maxLength, 8);
    EXPECT_EQ(f->min, 2);
    EXPECT_EQ(f->max, 9);
    EXPECT_EQ(f->tip, "up to 8 letters");
    // paramName is the ParamName in capitals, while label keeps the spelling. Code that searches
    // paramName must therefore use capitals.
    EXPECT_EQ(f->paramName, "PRINTER NAME");
    EXPECT_EQ(f->source["GUID"], "basic.name");
}

TEST_F(Parse, LabelsFollowTheLocaleAndFallBackToTheNames)
{
    Json item = baseItem("k", "名称", 1);
    // LanguageType 1 serves en_US, 2 zh_CN and 7 ja_JP. Json::array is spelled out so that a list
    // with a single entry stays a list, while braces around name and value pairs become an object.
    item["LanguageList"] = Json::array({Json{{"LanguageType", 1}, {"LanguageText", "Name"}},
                                        Json{{"LanguageType", 2}, {"LanguageText", ""}},
                                        Json{{"LanguageType", 7}, {"LanguageText", "名前"}}});
    // The tip and the option have a text for type 1 alone, so ja_JP falls back to TipName and
    // HashName even though its label is translated. Each text is looked up on its own.
    item["ParamTip"] = Json{{"TipName", "提示"}, {"LanguageList", Json::array({Json{{"LanguageType", 1}, {"LanguageText", "Hint"}}})}};
    item["InputType"] = 2;
    item["HashList"] = Json::array({Json{{"HashName", "开"}, {"HashValue", "1"}, {"ShowOrder", 1},
                                         {"LanguageList", Json::array({Json{{"LanguageType", 1}, {"LanguageText", "On"}}})}}});
    struct Case {
        const char *locale;
        const char *label;
        const char *tip;
        const char *option;
    };
    const Case cases[] = {{"en_US", "Name", "Hint", "On"},
                          {"en-US", "Name", "Hint", "On"},
                          {"zh_CN", "名称", "提示", "开"},  // empty language text
                          {"ja_JP", "名前", "提示", "开"},
                          {"de_DE", "名称", "提示", "开"}}; // not one of the eight
    for (const Case &c : cases) {
        const FormFieldPtr f = parse(Json::array({item}), QString::fromLatin1(c.locale)).first();
        EXPECT_EQ(f->label, QString::fromUtf8(c.label)) << c.locale;
        EXPECT_EQ(f->tip, QString::fromUtf8(c.tip)) << c.locale;
        EXPECT_EQ(f->options.first().label, QString::fromUtf8(c.option)) << c.locale;
    }
}

TEST_F(Parse, OptionsAreSortedAndNeedAnOrderWhenThereAreSeveral)
{
    Json item = baseItem("k", "K", 1);
    item["InputType"] = 2;
    // Listed as 3, 1, 2 so that the sort has work to do. The value of a is the number 1, where the
    // others are texts.
    item["HashList"] = Json::array({choice("c", "3", 3), choice("a", 1, 1), choice("b", "2", 2)});
    const QList<FormOption> options = parse(Json::array({item})).first()->options;
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options.at(0).label, "a");
    EXPECT_EQ(options.at(0).value, Json(1)) << "values keep their JSON type";
    EXPECT_EQ(options.at(1).label, "b");
    EXPECT_EQ(options.at(2).order, 3);

    Json unordered = item;
    // Index 1 is still a in the unsorted JSON. One choice without ShowOrder makes the whole item
    // malformed, and as it is the sole item the form is empty.
    unordered["HashList"][1].erase("ShowOrder");
    EXPECT_TRUE(parse(Json::array({unordered})).isEmpty());

    Json single = item;
    single["HashList"] = Json::array({choice("only", "1", 1)});
    single["HashList"][0].erase("ShowOrder");
    EXPECT_EQ(parse(Json::array({single})).first()->options.size(), 1) << "one choice needs no order";

    EXPECT_TRUE(dynamic_form::parseFormItemColumns(Json(), "en_US").isEmpty());
}

TEST_F(Parse, MillimetreLimitsFromTheConnectedPrintersResolution)
{
    struct Case {
        const char *dpi;
        double min, max;
        std::optional<qint64> minValue, maxValue; // the item's MinValue / MaxValue after parsing
        const char *tipName;
        std::optional<qint64> fieldMin, fieldMax;
        int unitDpi;
    };
    // Dots become millimetres as dots * 25.4 / dpi, rounded: 832 at 203 dpi is 104.1, so 104, and
    // at 300 dpi 70.4, so 70. In the second row 3 dots are 0.4 mm, so both limits are 0 and the
    // tip gets no range in front.
    const Case cases[] = {
        {"203", 8, 832, 1, 104, "(1-104)T", 1, 104, 203},
        {"203", 0, 3, 0, 0, "T", 0, 0, 203},
        {"300", 8, 832, 1, 70, "(1-70)T", 1, 70, 300},
        // No resolution: the item keeps its limits and the field stays in dots.
        {"", 8, 832, 5, 50, "T", 8, 832, 0},
        {"0", 8, 832, 5, 50, "T", 8, 832, 0},
    };
    for (const Case &c : cases) {
        HttpApi::connectedPrinterDpi = QString::fromLatin1(c.dpi);
        Json item = millimetreItem("len", "Length", 1, 154, c.min, c.max);
        // 5 and 50 match neither the dots nor the millimetres, so the checks can tell whether the
        // conversion replaced the item's own limits or left them.
        item["MinValue"] = 5;
        item["MaxValue"] = 50;
        item["ParamTip"]["TipName"] = "T";
        const FormFieldList fields = parse(Json::array({item}));
        ASSERT_EQ(fields.size(), 1) << c.dpi;
        const FormFieldPtr f = fields.first();
        EXPECT_EQ(f->source["MinValue"].get<qint64>(), c.minValue) << c.dpi << " " << c.max;
        EXPECT_EQ(f->source["MaxValue"].get<qint64>(), c.maxValue) << c.dpi << " " << c.max;
        EXPECT_EQ(f->source["ParamTip"]["TipName"], c.tipName) << c.dpi << " " << c.max;
        EXPECT_EQ(f->tip, QString::fromLatin1(c.tipName)) << "no language tip, so the name shows";
        EXPECT_EQ(f->min, c.fieldMin) << c.dpi << " " << c.max;
        EXPECT_EQ(f->max, c.fieldMax) << c.dpi << " " << c.max;
        EXPECT_EQ(f->unitDpi, c.unitDpi) << c.dpi;
    }
}

TEST_F(Parse, OnlyItemsThatConvertGetMillimetreLimits)
{
    HttpApi::connectedPrinterDpi = "203";
    // Conversion needs RangeType 2 and a GetDPIType other than 0. The first two items each miss
    // one of these conditions and so get no MinValue added to their source.
    Json off = millimetreItem("off", "Off", 1, 154, 8, 832);
    off["GetDPIType"] = 0;
    Json range1 = millimetreItem("r1", "R1", 2, 155, 8, 832);
    range1["RangeType"] = 1;
    Json absent = millimetreItem("abs", "Abs", 3, 156, 8, 832);
    // FormItemConfig::fromSource is stricter than the parse: it throws when GetDPIType is missing.
    absent.erase("GetDPIType");
    const FormFieldList fields = parse(Json::array({off, range1, absent}));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_FALSE(fields.at(0)->source.contains("MinValue"));
    EXPECT_FALSE(fields.at(1)->source.contains("MinValue"));
    EXPECT_EQ(fields.at(2)->max, 104) << "an absent GetDPIType counts as not 0";

    Json noMax = millimetreItem("nomax", "NoMax", 4, 157, 8, 832);
    noMax.erase("Max");
    EXPECT_EQ(parse(Json::array({off, noMax})).size(), 1) << "Max is required when the conversion applies";
}

TEST_F(Parse, AResolutionThatIsNotANumberStopsTheParseAtTheFirstConvertingItem)
{
    // Unlike an empty text or 0, which mean no resolution, this is an error. It shows up when the
    // first converting item is reached, so the plain item before it is kept.
    HttpApi::connectedPrinterDpi = "20x";
    const FormFieldList fields =
        parse(Json::array({baseItem("plain", "Plain", 1), millimetreItem("len", "Length", 2, 154, 8, 832)}));
    EXPECT_EQ(keysOf(fields), QStringList{"plain"});
}

TEST_F(Parse, ALimitBeyondAnIntegerStopsTheParseAtItsItem)
{
    // Run with and without a resolution, because the limits are rounded to integers on both paths:
    // as millimetres with 203 and as plain dots with none.
    for (const char *dpi : {"203", ""}) {
        HttpApi::connectedPrinterDpi = dpi;
        Json huge = millimetreItem("huge", "Huge", 2, 154, 8, 832);
        huge["Min"] = 1e300;
        const FormFieldList fields = parse(Json::array({baseItem("plain", "Plain", 1), huge}));
        EXPECT_EQ(keysOf(fields), QStringList{"plain"}) << "resolution \"" << dpi << "\"";
    }
    EXPECT_THROW(form_units::rounded(1e300), std::out_of_range);
    EXPECT_THROW(form_units::rounded(std::nan("")), std::out_of_range);
    EXPECT_EQ(form_units::rounded(-2.5), -3) << "halves away from zero";
}

TEST_F(Parse, TheLabelColumnFitsTheWidestLabelHiddenOnesToo)
{
    EXPECT_EQ(dynamic_form::getLabelMaxWidth({}), 0);
    Json shortItem = baseItem("a", "Speed", 1);
    Json longItem = baseItem("b", "Left margin of the label", 2);
    longItem["BindParamGUID"] = "x"; // hidden
    // Widths depend on the fonts of the machine, so they are compared with each other and not with
    // fixed numbers. Counting hidden labels keeps the column wide enough when a binding shows the
    // field later.
    const int shortOnly = dynamic_form::getLabelMaxWidth(parse(Json::array({shortItem})));
    const int both = dynamic_form::getLabelMaxWidth(parse(Json::array({shortItem, longItem})));
    EXPECT_GT(shortOnly, 0);
    EXPECT_GT(both, shortOnly);
}

} // namespace
