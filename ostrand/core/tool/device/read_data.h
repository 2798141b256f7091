#pragma once
// Identity reads of a device through the print service: firmware version, serial number,
// model name (a fixed key read with two fallbacks) and machine code. The decoders they use are
// in core/tool/command/read_data.h.
//
// Every read sends "WriteAndReadData_Value_Key" with clear-buffer 1. A missing reply gives the
// empty text (getDeviceInfo: the empty text for an enabled item). Raised to the caller
// (read_data::ReplyError): a reply without a "data" text, a configured item without one of its
// six fields, malformed UTF-8 in the ESC/POS name answer. A model listed more than once in the
// configuration is not an error: its first entry is used.
#include "core/tool/command/read_data.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace read_data {

struct SnVersion {
    QString sn;      // always empty
    QString version; // empty when not read
};

// The text read for a configured item {KeyID, KeyType, KeyLength, ValID, IsEnable,
// FunctionType}: FunctionType 1 a key read (decoded by key type, unscaled), 2 a value read;
// none when the item is disabled or of another kind.
QCoro::Task<std::optional<QString>> getDeviceInfo(nlohmann::ordered_json item, QString printerId);

// The firmware version by the model's PrinterInfoConfig.PrinterVersion; "" without an entry.
QCoro::Task<QString> readVersion(QString model, QString printerId);
// The same read as a SnVersion (sn empty).
QCoro::Task<SnVersion> getSnVersion(QString model, QString printerId);
// The serial number by the model's PrinterInfoConfig.PrinterSN; "" without an entry.
QCoro::Task<QString> readPrintSnByCmd(QString model, QString printerId);

// The configuration name for a model: the model itself when it has an entry, else the shared
// group of config/commonConfig.ini that lists it, else "".
QCoro::Task<QString> getShowVersionTag(QString model);

// The model name the device reports: key 4 (32 bytes), else the value "model".
QCoro::Task<QString> getDeviceModelTypeInfo(QString printerId);
// The model name: key 4, else the ESC/POS name request GS I C.
QCoro::Task<QString> cloudGetDeviceModelTypeInfo(QString printerId);
// The machine code (value "get_mach").
QCoro::Task<QString> getMachineCode(QString printerId);

// The fixed command texts these reads send.
inline constexpr const char *modelKeyCommand = "1b 1c 26 20 56 31 20 67 65 74 6b 65 79 0d 0a 00 04 00 20";
inline constexpr const char *modelValueCommand = "1B 1C 26 20 56 31 20 67 65 74 76 61 6C 20 22 6D 6F 64 65 6C 22 0D 0A";
inline constexpr const char *machineCodeCommand =
    "1b 1c 26 20 56 31 20 67 65 74 76 61 6C 20 22 67 65 74 5F 6D 61 63 68 22 0d 0a";
inline constexpr const char *escPosNameCommand = "1d 49 43";

} // namespace read_data
