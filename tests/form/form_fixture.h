#pragma once
// The settings-form tests: configuration items built in code, devices of the simulated print
// service opened and selected like the device list does it, English texts, a fake Wi-Fi
// name, and access to the result dialogs the form opens.
#include "core/request/http_api.h"
#include "core/tool/app_preferences.h"
#include "core/tool/config/system_config.h"
#include "core/tool/localization.h"
#include "core/tool/toast_service.h"
#include "ui_kit/design_size.h"
#include "ui_kit/form/dynamic_form.h"
#include "ui_kit/form/dynamic_form_state.h"
#include "ui_kit/form/wifi_name.h"
#include "ui_kit/info_list.h"
#include "ui_kit/widget_dialog.h"

#include "device/device_fixture.h"
#include "support/idle.h"
#include "fake_wifi_name.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace formtest {

using Json = nlohmann::ordered_json;

// A complete, valid item: a one-byte key parameter (FunctionType 1, KeyType 102), shown at
// start, optional, writable, allowed for several printers, followed by "save_param_zone".
inline Json baseItem(const std::string &guid, const std::string &name, int showOrder, int keyId = 150)
{
    return Json{{"IsEnable", true},
                {"InputType", 1},
                {"GUID", guid},
                {"ParamName", name},
                {"LanguageList", Json::array({Json{{"LanguageType", 1}, {"LanguageText", name}}})},
                {"ParamTip", Json{{"TipName", ""}, {"LanguageList", Json::array()}}},
                {"ParamBindList", Json::array()},
                {"BindParamGUID", ""},
                {"IsAllowNull", true},
                {"IsAllowAll", true},
                {"IsReadOnly", false},
                {"ShowOrder", showOrder},
                {"GetDPIType", 0},
                {"RangeType", 0},
                {"FunctionType", 1},
                {"KeyID", keyId},
                {"KeyType", 102},
                {"KeyLength", 1},
                {"KeyScalerType", 0},
                {"KeyScalerParam", 0},
                {"ValID", ""},
                {"KeyEncode", "utf-8"},
                {"FollowUp", "save_param_zone"}};
}

// A named-value item (FunctionType 2).
inline Json valueItem(const std::string &guid, const std::string &name, int showOrder, const std::string &valId)
{
    Json item = baseItem(guid, name, showOrder, 0);
    item["FunctionType"] = 2;
    item["KeyType"] = 1;
    item["ValID"] = valId;
    return item;
}

// A choice of a select or radio item.
inline Json choice(const std::string &name, Json value, int order, Json shows = Json::array())
{
    return Json{{"HashName", name}, {"HashValue", std::move(value)}, {"ShowOrder", order},
                {"LanguageList", Json::array()}, {"ItemBindList", std::move(shows)}};
}

// A millimetre item: a two-byte key held in dots, limits Min..Max dots.
inline Json millimetreItem(const std::string &guid, const std::string &name, int showOrder, int keyId, double min,
                           double max)
{
    Json item = baseItem(guid, name, showOrder, keyId);
    item["InputType"] = 5;
    item["KeyType"] = 104;
    item["KeyLength"] = 2;
    item["GetDPIType"] = 1;
    item["RangeType"] = 2;
    item["Min"] = min;
    item["Max"] = max;
    return item;
}

// The DPI item the resolution read looks for.
inline Json dpiItem(int functionType = 1)
{
    Json item = baseItem("basic.dpi", "DPI", 0, 253);
    item["FunctionType"] = functionType;
    item["KeyType"] = 104;
    item["KeyLength"] = 2;
    item["IsReadOnly"] = true;
    item["ValID"] = functionType == 2 ? "dpi" : "";
    return item;
}

inline Json modelWithPage(const Json &items)
{
    return Json{{"ModelName", "QL-203"}, {"BasicSettingConfig", Json{{"IsEnable", true}, {"BasicSettingList", items}}}};
}

inline FormFieldList parse(const Json &items, const QString &locale = QStringLiteral("en_US"))
{
    return dynamic_form::parseForm(QString::fromStdString(items.dump()), locale);
}

inline QList<AlertToast *> openDialogs()
{
    QList<AlertToast *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<AlertToast *>(w); dialog && dialog->isVisible())
            found.append(dialog);
    return found;
}

inline void closeDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<AlertToast *>(w))
            delete dialog;
}

// What both form fixtures hold: a form over some items, its values and the changes it reported.
struct FormHolder {
    // A form over the items; the model's configuration carries the DPI item. The changes the
    // form reports are kept in `heard`.
    DynamicFormScreenState &form(const Json &items)
    {
        system_config::setBatchPrinterConfig(modelWithPage(Json::array({dpiItem()})));
        fields = parse(items);
        data = std::make_shared<FormData>();
        state = std::make_unique<DynamicFormScreenState>(
            fields, data, [this](const FormFieldPtr &f, const FormValue &v) { heard.append({f->key, v}); });
        return *state;
    }
    static QString text(const FormValue &v)
    {
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    }
    // The form's current value of a field, and the value last written or read.
    QString value(const char *key) const { return text(data->value(key)); }
    QString old(const char *key) const { return text(state->oldValues().value(key)); }

    std::shared_ptr<FakeWifiName> wifi;
    FormFieldList fields;
    FormDataPtr data;
    std::unique_ptr<DynamicFormScreenState> state;
    QList<std::pair<QString, FormValue>> heard;
};

// The English texts, a clean toast record and the fake Wi-Fi name, without devices.
class FormBasics : public ::testing::Test, protected FormHolder {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        ToastService::clearRecord();
        HttpApi::connectedPrinterDpi.clear();
        HttpApi::clearConnections();
        wifi = std::make_shared<FakeWifiName>();
        WifiNameProvider::setInstance(wifi);
    }
    void TearDown() override
    {
        closeDialogs();
        WifiNameProvider::setInstance(nullptr);
        HttpApi::connectedPrinterDpi.clear();
        HttpApi::clearConnections();
        ToastService::clearRecord();
    }

    testsupport::TempProgramDir programDir;
};

// The same with the simulated print service and its devices.
class FormDeviceTest : public devicetest::DeviceTest, protected FormHolder {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        loginToStore();
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        HttpApi::connectedPrinterDpi.clear();
        ToastService::clearRecord();
        wifi = std::make_shared<FakeWifiName>();
        WifiNameProvider::setInstance(wifi);
    }
    void TearDown() override
    {
        // Let a reconnect started by a write finish before the devices go away.
        EXPECT_TRUE(testsupport::waitIdle());
        closeDialogs();
        WifiNameProvider::setInstance(nullptr);
        system_config::setBatchPrinterConfig(std::nullopt);
        HttpApi::connectedPrinterDpi.clear();
        DeviceTest::TearDown();
    }

    // A device with a given resolution (0: the device has no resolution key).
    zuno_sim::DeviceSpec device(const std::string &simId, qint64 deviceId, int dpi = 203)
    {
        zuno_sim::DeviceSpec spec = usbDevice(simId, deviceId);
        spec.dpi = dpi;
        return spec;
    }

    // The device's key bytes as hexadecimal text ("2c 01"); "none" when it has none.
    std::string keyHex(const std::string &simId, int keyId) const
    {
        const std::optional<zuno_sim::Bytes> bytes = sim.key(simId, keyId);
        if (!bytes)
            return "none";
        std::string out;
        char buffer[4];
        for (const auto b : *bytes) {
            std::snprintf(buffer, sizeof buffer, "%02x", b);
            out += (out.empty() ? "" : " ") + std::string(buffer);
        }
        return out;
    }
    std::string valueText(const std::string &simId, const std::string &name) const
    {
        const std::optional<zuno_sim::Bytes> bytes = sim.value(simId, name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "none";
    }

};

// The rows of the result dialog the form opened last (a read's list), or none.
inline std::optional<QList<InfoItem>> shownList()
{
    const QList<AlertToast *> dialogs = openDialogs();
    if (dialogs.isEmpty())
        return std::nullopt;
    if (auto *list = qobject_cast<InfoList *>(dialogs.last()->content()))
        return list->items();
    return std::nullopt;
}

// The groups of the result dialog the form opened last (a write's groups), or none.
inline std::optional<QList<InfoGroupItem>> shownGroups()
{
    const QList<AlertToast *> dialogs = openDialogs();
    if (dialogs.isEmpty())
        return std::nullopt;
    if (auto *group = qobject_cast<InfoGroup *>(dialogs.last()->content()))
        return group->groups();
    return std::nullopt;
}

} // namespace formtest
