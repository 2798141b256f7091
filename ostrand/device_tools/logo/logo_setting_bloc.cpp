/*
 * Holds the state of a two-slot logo editor and moves it between the page and one printer. Events
 * enter through add(): edits change the state at once, while loading and saving run as coroutines
 * that call the logo service. The state keeps images as text codes and the service uses numbers,
 * with 63 standing for no logo, so one helper converts in each direction. Changes go out through
 * emitState(), which signals only real differences.
 */
#include "device_tools/logo/logo_setting_bloc.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "device_tools/logo/logo_setting_service.h"

#include <QPointer>

#include <exception>

// An unset field in the changes keeps the current value. A set one is copied even if it is false
// or an empty string, which is how loading is switched off and a logo is cleared.
LogoSettingState LogoSettingState::copyWith(const Changes &c) const
{
    LogoSettingState next = *this;
    if (c.imageList)
        next.imageList = *c.imageList;
    if (c.logo1Image)
        next.logo1Image = *c.logo1Image;
    if (c.logo2Image)
        next.logo2Image = *c.logo2Image;
    if (c.logo1Mode)
        next.logo1Mode = *c.logo1Mode;
    if (c.logo2Mode)
        next.logo2Mode = *c.logo2Mode;
    if (c.loading)
        next.loading = *c.loading;
    if (c.saving)
        next.saving = *c.saving;
    return next;
}

LogoSettingBloc::LogoSettingBloc(QString printerId, int keyId, QObject *parent)
    : QObject(parent), _printerId(std::move(printerId)), _keyId(keyId)
{
}

void LogoSettingBloc::emitState(LogoSettingState state)
{
    // Equal states are dropped, so choosing the value already selected sends no signal.
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged(_state);
}

// Starting and saving return early with their own coroutine. The other events each fill one field
// and share the single emit at the end.
void LogoSettingBloc::add(const LogoSettingEvent::Any &event)
{
    using namespace LogoSettingEvent;
    LogoSettingState::Changes change;
    if (std::holds_alternative<started>(event))
        return spawn(_onStarted());
    if (std::holds_alternative<saved>(event))
        return spawn(_onSaved());
    if (const auto *e = std::get_if<logo1ImageChanged>(&event))
        change.logo1Image = e->value;
    else if (const auto *e = std::get_if<logo1ModeChanged>(&event))
        change.logo1Mode = e->value;
    else if (const auto *e = std::get_if<logo2ImageChanged>(&event))
        change.logo2Image = e->value;
    else if (const auto *e = std::get_if<logo2ModeChanged>(&event))
        change.logo2Mode = e->value;
    emitState(_state.copyWith(change));
}

// Turns a code from the state into a slot number: an empty code gives 63, "07" gives 7, and "abc"
// or "64" gives no value, which makes _onSaved() refuse. The text "63" is refused too, so only an
// empty code means no logo.
std::optional<int> LogoSettingBloc::_imageNumberOf(const QString &keyCode)
{
    if (keyCode.isEmpty())
        return 63;
    bool ok = false;
    const int number = keyCode.toInt(&ok, 10);
    // A slot holds image numbers 0 to 62 (63 is "no logo"): another number would be cut to
    // its low six bits and name some other image.
    if (!ok || number < 0 || number > 62)
        return std::nullopt;
    return number;
}

QString LogoSettingBloc::_resolveImageName(const QStringList &list, int number)
{
    if (number == 63)
        return QString();
    for (const QString &code : list) {
        bool ok = false;
        // The comparison is by number, so a code "07" in the list matches 7 and is returned in the
        // list's own spelling. The ok test matters because toInt() yields 0 for text that is no
        // number, which would otherwise match image 0.
        if (code.toInt(&ok, 10) == number && ok)
            return code;
    }
    return QString();
}

QCoro::Task<void> LogoSettingBloc::_onStarted()
{
    QPointer<LogoSettingBloc> self(this);
    if (_printerId.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("ConnectPrint")));
        co_return;
    }
    // The copies live in the coroutine frame, so the second service call does not touch the
    // object, which may be gone after the first wait.
    const QString printerId = _printerId;
    const int keyId = _keyId;
    emitState(_state.copyWith({.loading = true}));
    try {
        const QStringList list = co_await LogoSettingService::queryImageList(printerId);
        const LogoConfig config = co_await LogoSettingService::readLogoConfig(printerId, keyId);
        if (!self)
            co_return;
        // List, modes and images go out in one state, so listeners never see images from this read
        // beside an older list.
        LogoSettingState::Changes ready;
        ready.loading = false;
        ready.imageList = list;
        ready.logo1Mode = config.slot1.mode;
        ready.logo2Mode = config.slot2.mode;
        ready.logo1Image = _resolveImageName(list, config.slot1.image);
        ready.logo2Image = _resolveImageName(list, config.slot2.image);
        emitState(_state.copyWith(ready));
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("logo setting read failed: ") + QString::fromUtf8(e.what()));
        if (!self)
            co_return;
        // Only the loading flag changes; the images and modes held before the read stay.
        emitState(_state.copyWith({.loading = false}));
        ToastService::showToast(translate(QStringLiteral("logoReadFail")));
    }
}

QCoro::Task<void> LogoSettingBloc::_onSaved()
{
    QPointer<LogoSettingBloc> self(this);
    // The flag is set before the write is awaited, so a second save during a running one ends
    // here.
    if (_state.saving)
        co_return;
    if (_printerId.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("ConnectPrint")));
        co_return;
    }
    const std::optional<int> image1 = _imageNumberOf(_state.logo1Image);
    const std::optional<int> image2 = _imageNumberOf(_state.logo2Image);
    // The check comes before saving is switched on, so a refused save leaves no flag to reset.
    if (!image1 || !image2) {
        ToastService::showToast(translate(QStringLiteral("logoImageInvalid")));
        co_return;
    }
    emitState(_state.copyWith({.saving = true}));
    LogUtils::d(QStringLiteral("logo setting: saving"));
    // The write gets a snapshot, so edits made while it runs do not alter what is sent.
    const LogoConfig config{LogoSlotSetting{_state.logo1Mode, *image1}, LogoSlotSetting{_state.logo2Mode, *image2}};
    const QString printerId = _printerId;
    const int keyId = _keyId;
    // Success and failure meet after the try block, so both reset the saving flag. The toast
    // appears even if the object has been deleted meanwhile, as it needs only locals; the state is
    // touched only while self is set.
    QString failure;
    try {
        co_await LogoSettingService::writeLogoConfig(printerId, keyId, config);
    } catch (const std::exception &e) {
        failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    }
    if (failure.isEmpty())
        ToastService::showToast(translate(QStringLiteral("logoSetSuccessRestarting")));
    else
        ToastService::showToast(translate(QStringLiteral("operationFail")).replace(QStringLiteral("{0}"), failure));
    if (self)
        self->emitState(self->_state.copyWith({.saving = false}));
}

namespace logo_setting_page {

// Uses the first selected device. Key id 7 stays in place with no selection, no device row or a
// failed look-up; the printer id is set before the look-up, so a failure there does not lose it.
// An empty printer id makes the started event show the connect message and read nothing.
LogoSettingBloc *createLogoSettingBloc(QObject *parent)
{
    QString printerId;
    int keyId = 7;
    if (!HttpApi::batchIdsList.isEmpty()) {
        const qint64 id = HttpApi::batchIdsList.first();
        printerId = HttpApi::printerIdMap.value(id);
        try {
            const ItemPtr row = device_list::getPrinterInfoById(id);
            if (row)
                keyId = LogoSettingService::keyIdForModel(row->deviceRecord.model);
        } catch (const std::exception &e) {
            LogUtils::d(QStringLiteral("logo setting: no device row: ") + QString::fromUtf8(e.what()));
        }
    }
    auto *bloc = new LogoSettingBloc(printerId, keyId, parent);
    // The load begins before the object is returned, so a caller connecting to stateChanged
    // afterwards misses the signal that turned loading on.
    bloc->add(LogoSettingEvent::started{});
    return bloc;
}

} // namespace logo_setting_page
