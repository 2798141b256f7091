/*
 * Builds the text that goes into the QR code. Volume settings always give a payload; Wi-Fi
 * settings give one only when both texts are filled in.
 */
#include "device_tools/qr_setting/qr_setting_payload_builder.h"

namespace qr_setting_payload_builder {

namespace {
const QChar cr(0x0d);
const QChar esc(0x1b);
} // namespace

QString _volumeValue(QrVolumeMode mode, QrVolumeValue value)
{
    switch (mode.value()) {
    case QrVolumeMode::increase:
        return QStringLiteral("+");
    case QrVolumeMode::decrease:
        return QStringLiteral("-");
    case QrVolumeMode::set:
        // Only "set" uses the number: with value 5 it gives "5", while increase gives "+" whatever
        // the value.
        break;
    }
    return QString::number(value.value());
}

std::optional<QString> buildQrPayload(QrSettingType type, QrVolumeMode mode, QrVolumeValue value,
                                      const QString &wifiSsid, const QString &wifiPassword)
{
    // Decided before the Wi-Fi check, so blank Wi-Fi fields do not block a volume code.
    if (type == QrSettingType::volume)
        return QStringLiteral("#<TOLVEXSetting>#$Volumn$@") + _volumeValue(mode, value) + cr;
    if (wifiSsid.trimmed().isEmpty() || wifiPassword.trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("#<TOLVEXSetting>#$Wi-Fi_SSID$@") + wifiSsid + esc + QStringLiteral("#$Wi-Fi_PWD$@") +
           wifiPassword + cr;
}

} // namespace qr_setting_payload_builder
