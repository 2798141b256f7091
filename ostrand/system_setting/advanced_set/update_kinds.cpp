/*
 * Works out which update panels to offer by testing "IsEnable" in each block and appending one
 * UpdatePanel per enabled block. Lookups go through member(), which turns an absent key or a
 * non-object into null, so the later steps need no checks of their own. The font and web panels
 * depend on the file configuration alone and can be offered even when updateParam is none.
 */
#include "system_setting/advanced_set/update_kinds.h"

#include "core/tool/config/fuction_type.h"

namespace update_kinds {

const Json &member(const Json &object, const char *key)
{
    // Static, so the reference returned for a miss stays valid. A hit refers into the caller's
    // object and must not outlive it.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

bool isEnabled(const Json &block)
{
    const Json &flag = member(block, "IsEnable");
    // The type test comes first because get<bool>() throws on other types; the text "true" or the
    // number 1 therefore counts as disabled.
    return flag.is_boolean() && flag.get<bool>();
}

QList<UpdatePanel> offeredPanels(const std::optional<orm::UpdateParam> &updateParam, const Json &fileConfig)
{
    QList<UpdatePanel> panels;
    const Json &fontParam = member(fileConfig, "FontParam");
    const Json &webParam = member(fileConfig, "WebFileDownloadParam");
    const QString diy = QStringLiteral("diy");

    if (updateParam && isEnabled(updateParam->printerUpdateParam)) {
        const Json &type = member(updateParam->printerUpdateParam, "FunctionType");
        // An empty method keeps the panel but hides its start button.
        const QString method = fuction_type::functionType(type);
        panels.append({Kind::printerFirmware, QStringLiteral("printerFireUpdate"), 1, true, QStringLiteral("upgrade"),
                       !method.isEmpty(), firmware, method});
    }
    if (updateParam && isEnabled(updateParam->wiFiUpdateParam)) {
        // The button follows the printer table, the download the Wi-Fi table: a type the Wi-Fi
        // table lacks shows the button and reports that no file type is set.
        const Json &type = member(updateParam->wiFiUpdateParam, "FunctionType");
        panels.append({Kind::wifiFirmware, QStringLiteral("wifiFireUpdate"), 2, true, QStringLiteral("upgrade"),
                       !fuction_type::functionType(type).isEmpty(), wifiFirmware,
                       fuction_type::wifiFunctionType(type)});
    }
    if (isEnabled(fontParam)) {
        const Json &type = member(fontParam, "FunctionType");
        // Only a numeric 0 hides the button. A missing type is null, not a number, so the button
        // stays.
        const bool zero = type.is_number() && type.get<double>() == 0;
        panels.append({Kind::font, QStringLiteral("fontUpdate"), 3, true, QStringLiteral("down"), !zero, font,
                       fuction_type::fontFunctionType(type)});
    }
    if (updateParam && isEnabled(updateParam->screenReSourceUpdateParam))
        panels.append({Kind::screenResource, QStringLiteral("screenReSourceUpdate"), 6, false,
                       QStringLiteral("upgrade"), true, screenResource, diy});
    if (updateParam && isEnabled(updateParam->screenFirmwareUpdateParam))
        panels.append({Kind::screenFirmware, QStringLiteral("screenFirmwareUpdate"), 5, false,
                       QStringLiteral("upgrade"), true, screenFirmware, diy});
    if (isEnabled(webParam))
        panels.append({Kind::webFile, QStringLiteral("webFileDownload"), 0, true, QStringLiteral("down"), true, webFile,
                       fuction_type::webFunctionType(member(webParam, "FunctionType"))});
    if (updateParam && isEnabled(updateParam->bluetoothUpdateParam))
        panels.append({Kind::btFirmware, QStringLiteral("btFirmwareUpdate"), 7, false, QStringLiteral("upgrade"), true,
                       btFirmware, diy});
    return panels;
}

} // namespace update_kinds
