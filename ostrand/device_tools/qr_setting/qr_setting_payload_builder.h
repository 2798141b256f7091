#pragma once
// The setting payload that the maker's scanners read from a QR code (CR is 0x0D, ESC 0x1B;
// nothing inside is escaped):
//   volume:  "#<TOLVEXSetting>#$Volumn$@" + ("+" | "-" | the volume 1..8) + CR
//   Wi-Fi:   "#<TOLVEXSetting>#$Wi-Fi_SSID$@" + name + ESC + "#$Wi-Fi_PWD$@" + password + CR
#include "device_tools/qr_setting/qr_setting_options.h"

#include <QString>

#include <optional>

namespace qr_setting_payload_builder {

// The payload, or none for Wi-Fi while the name or the password is blank after trimming (the
// texts go in untrimmed).
std::optional<QString> buildQrPayload(QrSettingType type, QrVolumeMode mode, QrVolumeValue value,
                                      const QString &wifiSsid, const QString &wifiPassword);
// "+" for increase, "-" for decrease, else the value in decimal.
QString _volumeValue(QrVolumeMode mode, QrVolumeValue value);

} // namespace qr_setting_payload_builder
