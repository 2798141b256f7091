/*
 * Supplies the internal names and translated titles of the dialog's options. The form finds a
 * picked option again by its title, so the titles within one list must differ in every language.
 */
#include "device_tools/qr_setting/qr_setting_options.h"

#include "core/tool/localization.h"

QString QrSettingType::name() const
{
    return _value == wifi ? QStringLiteral("wifi") : QStringLiteral("volume");
}

QString QrSettingType::optionTitle() const
{
    return translate(_value == wifi ? QStringLiteral("qr_setting_type_wifi") : QStringLiteral("qr_setting_type_volume"));
}

QString QrVolumeMode::name() const
{
    switch (_value) {
    case increase:
        return QStringLiteral("increase");
    case decrease:
        return QStringLiteral("decrease");
    case set:
        return QStringLiteral("set");
    }
    return QString();
}

// The name doubles as the translation key, so renaming a mode also changes the key looked up.
QString QrVolumeMode::optionTitle() const
{
    return translate(name());
}

QList<QrVolumeValue> QrVolumeValue::values()
{
    QList<QrVolumeValue> out;
    for (int i = 1; i <= 8; ++i)
        out.append(QrVolumeValue(i));
    return out;
}
