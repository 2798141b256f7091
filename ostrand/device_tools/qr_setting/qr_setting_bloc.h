/*
 * Declares the one-way data path of the dialog: widgets send small event structs to
 * QrSettingBloc::add, which derives a new QrSettingState and announces it through stateChanged.
 * The payload is not kept in the state but computed from the five fields on request, so it cannot
 * lag behind them.
 */
#pragma once
// The state of the QR setting dialog: the function and its values. Every change gives a new
// state; nothing is stored or sent to a printer.
#include "device_tools/qr_setting/qr_setting_options.h"

#include <QObject>
#include <QString>

#include <optional>
#include <variant>

// Switching the function leaves the other function's values in place, so they are still there when
// the user switches back.
struct QrSettingState {
    QrSettingType settingType = QrSettingType::wifi;
    QrVolumeMode volumeMode = QrVolumeMode::increase;
    QrVolumeValue volumeValue{1};
    QString wifiSsid;
    QString wifiPassword;

    // The initial state is Wi-Fi with both texts empty, so canGenerate() is false until a name and
    // a password are entered.
    static QrSettingState initial() { return {}; }
    QrSettingState copyWith(std::optional<QrSettingType> settingType = std::nullopt,
                            std::optional<QrVolumeMode> volumeMode = std::nullopt,
                            std::optional<QrVolumeValue> volumeValue = std::nullopt,
                            std::optional<QString> wifiSsid = std::nullopt,
                            std::optional<QString> wifiPassword = std::nullopt) const;
    // The payload of the state (qr_setting_payload_builder), or none.
    std::optional<QString> qrPayload() const;
    bool canGenerate() const { return qrPayload().has_value(); }
    bool operator==(const QrSettingState &other) const;
};

struct _SettingTypeChanged {
    QrSettingType value;
};
struct _VolumeModeChanged {
    QrVolumeMode value;
};
struct _VolumeValueChanged {
    QrVolumeValue value;
};
// The name and the password are both plain strings; separate types are what let add tell them
// apart.
struct _WifiSsidChanged {
    QString value;
};
struct _WifiPasswordChanged {
    QString value;
};
using QrSettingEvent =
    std::variant<_SettingTypeChanged, _VolumeModeChanged, _VolumeValueChanged, _WifiSsidChanged, _WifiPasswordChanged>;

class QrSettingBloc : public QObject {
    Q_OBJECT
public:
    explicit QrSettingBloc(QObject *parent = nullptr);
    // Refers to the live member, which later events overwrite; copy it to keep an earlier state.
    const QrSettingState &state() const { return _state; }
    void add(const QrSettingEvent &event);
    // Final: nothing sets the flag back, so a closed object cannot be used for another dialog.
    void close();

signals:
    void stateChanged(const QrSettingState &state);

private:
    void _onSettingTypeChanged(const _SettingTypeChanged &event);
    void _onVolumeModeChanged(const _VolumeModeChanged &event);
    void _onVolumeValueChanged(const _VolumeValueChanged &event);
    void _onWifiSsidChanged(const _WifiSsidChanged &event);
    void _onWifiPasswordChanged(const _WifiPasswordChanged &event);
    void emitState(QrSettingState state);

    QrSettingState _state;
    bool _closed = false;
};
