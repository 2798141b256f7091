#pragma once
// The option values of the QR setting dialog: the function, the volume mode and the volume.
#include "device_tools/print_barcode/ui_option.h"

#include <QList>
#include <QString>

class QrSettingType : public UIOption {
public:
    enum Value { wifi, volume };
    constexpr QrSettingType(Value value = wifi) : _value(value) {}
    constexpr Value value() const { return _value; }
    // "wifi", "volume".
    QString name() const;
    // The translation of "qr_setting_type_wifi" / "qr_setting_type_volume".
    QString optionTitle() const override;
    static QList<QrSettingType> values() { return {wifi, volume}; }
    friend constexpr bool operator==(QrSettingType a, QrSettingType b) { return a._value == b._value; }

private:
    Value _value;
};

class QrVolumeMode : public UIOption {
public:
    enum Value { increase, decrease, set };
    constexpr QrVolumeMode(Value value = increase) : _value(value) {}
    constexpr Value value() const { return _value; }
    QString name() const;
    // The translation of "increase", "decrease" / "set".
    QString optionTitle() const override;
    static QList<QrVolumeMode> values() { return {increase, decrease, set}; }
    friend constexpr bool operator==(QrVolumeMode a, QrVolumeMode b) { return a._value == b._value; }

private:
    Value _value;
};

// A volume of 1 to 8; its title is the number.
class QrVolumeValue : public IntOption<QrVolumeValue> {
public:
    constexpr QrVolumeValue() : IntOption(1) {}
    constexpr explicit QrVolumeValue(int value) : IntOption(value) {}
    QString optionTitle() const override { return QString::number(value()); }
    static QList<QrVolumeValue> values();
};
