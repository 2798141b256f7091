#pragma once
// The kinds of file the update centre sends and the panels it offers for them, worked out from
// the model's "UpdateParam" and "FileParam" blocks. Pure: reads only what it is given.
#include "orm/update_param.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace update_kinds {

using Json = nlohmann::ordered_json;

// Kind texts handed to the download task (and shown by nothing).
inline constexpr const char *firmware = "firmware";
inline constexpr const char *wifiFirmware = "wifi firmware";
inline constexpr const char *font = "font";
inline constexpr const char *screenResource = "screen ReSource";
inline constexpr const char *screenFirmware = "screen FirmWare";
inline constexpr const char *webFile = "webfile";
inline constexpr const char *btFirmware = "bt firmware";

enum class Kind { printerFirmware, wifiFirmware, font, screenResource, screenFirmware, webFile, btFirmware };

// One offered panel.
struct UpdatePanel {
    Kind kind;
    QString titleKey;   // translation key of the panel title
    int chooserIndex;   // the file-chooser index (0 for the web panel, which has its own list)
    bool dropField;     // the path field takes dropped files (else a read-only field)
    QString startKey;   // "upgrade" or "down"
    bool startShown;    // whether the start button is offered
    QString kindText;   // the kind text given to the download
    QString method;     // the download method ("" when the configuration names none)
};

// The panels whose enabling value is true, in page order. updateParam: none when the model has
// no usable "UpdateParam" block; fileConfig: the "FileParam" block (anything but an object
// counts as empty). A missing or non-boolean "IsEnable" counts as false.
QList<UpdatePanel> offeredPanels(const std::optional<orm::UpdateParam> &updateParam, const Json &fileConfig);

// The member of an object, or null when the value is not an object or lacks it.
const Json &member(const Json &object, const char *key);
// "IsEnable" of a block as a truth value (false when missing or not boolean).
bool isEnabled(const Json &block);

} // namespace update_kinds
