/*
 * Applies the dialog's edits to one immutable-style state value. An event enters through add, its
 * handler copies the current state with a single field replaced, and emitState stores the copy and
 * signals it only when it differs. After close, events are dropped and the last state stays
 * readable.
 */
#include "device_tools/qr_setting/qr_setting_bloc.h"

#include "core/tool/log_utils.h"
#include "device_tools/qr_setting/qr_setting_payload_builder.h"

// An absent argument keeps the current field. An empty string is a present value, so clearing the
// Wi-Fi name does replace the old one. The braces fill the fields by position, so their order must
// match the declaration in the struct.
QrSettingState QrSettingState::copyWith(std::optional<QrSettingType> type, std::optional<QrVolumeMode> mode,
                                        std::optional<QrVolumeValue> value, std::optional<QString> ssid,
                                        std::optional<QString> password) const
{
    return QrSettingState{type.value_or(settingType), mode.value_or(volumeMode), value.value_or(volumeValue),
                          ssid.value_or(wifiSsid), password.value_or(wifiPassword)};
}

std::optional<QString> QrSettingState::qrPayload() const
{
    return qr_setting_payload_builder::buildQrPayload(settingType, volumeMode, volumeValue, wifiSsid, wifiPassword);
}

// emitState relies on this to detect a change, so a field left out here would have its edits
// silently discarded.
bool QrSettingState::operator==(const QrSettingState &o) const
{
    return settingType == o.settingType && volumeMode == o.volumeMode && volumeValue == o.volumeValue &&
           wifiSsid == o.wifiSsid && wifiPassword == o.wifiPassword;
}

QrSettingBloc::QrSettingBloc(QObject *parent) : QObject(parent) {}

// The variant holds exactly one alternative, so one branch runs. A new event type needs its own
// branch, otherwise it is ignored without an error.
void QrSettingBloc::add(const QrSettingEvent &event)
{
    if (_closed)
        return;
    if (const auto *e = std::get_if<_SettingTypeChanged>(&event))
        _onSettingTypeChanged(*e);
    else if (const auto *e = std::get_if<_VolumeModeChanged>(&event))
        _onVolumeModeChanged(*e);
    else if (const auto *e = std::get_if<_VolumeValueChanged>(&event))
        _onVolumeValueChanged(*e);
    else if (const auto *e = std::get_if<_WifiSsidChanged>(&event))
        _onWifiSsidChanged(*e);
    else if (const auto *e = std::get_if<_WifiPasswordChanged>(&event))
        _onWifiPasswordChanged(*e);
}

void QrSettingBloc::close()
{
    _closed = true;
}

// An equal state ends here without a signal. This also stops a loop if a widget reports back the
// value that a redraw has just put into it. The state is stored before the signal, so a slot that
// calls state() sees the new values.
void QrSettingBloc::emitState(QrSettingState state)
{
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged(_state);
}

void QrSettingBloc::_onSettingTypeChanged(const _SettingTypeChanged &e)
{
    debug_log::debugLog(QStringLiteral("qr setting function: ") + e.value.name());
    emitState(_state.copyWith(e.value));
}

void QrSettingBloc::_onVolumeModeChanged(const _VolumeModeChanged &e)
{
    emitState(_state.copyWith(std::nullopt, e.value));
}

void QrSettingBloc::_onVolumeValueChanged(const _VolumeValueChanged &e)
{
    emitState(_state.copyWith(std::nullopt, std::nullopt, e.value));
}

void QrSettingBloc::_onWifiSsidChanged(const _WifiSsidChanged &e)
{
    emitState(_state.copyWith(std::nullopt, std::nullopt, std::nullopt, e.value));
}

void QrSettingBloc::_onWifiPasswordChanged(const _WifiPasswordChanged &e)
{
    emitState(_state.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, e.value));
}
