/*
 * Keeps a record of toasts and of the loading overlay in static members behind one mutex, then
 * passes the request on to the presenter if one is installed. The record is written first, so its
 * readers answer the same with or without a presenter.
 */
#include "core/tool/toast_service.h"

#include "core/tool/log_utils.h"

std::mutex ToastService::_mutex;
std::shared_ptr<ToastPresenter> ToastService::_presenter;
QStringList ToastService::_toasts;
bool ToastService::_loading = false;
QString ToastService::_loadingText;
int ToastService::_openCount = 0;

void ToastService::showToast(const QString &text)
{
    // This shared copy keeps the presenter alive through the call below, even if setPresenter()
    // replaces it meanwhile.
    std::shared_ptr<ToastPresenter> presenter;
    {
        std::lock_guard lock(_mutex);
        _toasts << text;
        presenter = _presenter;
    }
    LogUtils::d(QStringLiteral("toast: ") + text);
    // Called with the lock released: the mutex is not recursive, so a presenter that showed
    // another toast from here would deadlock.
    if (presenter)
        presenter->showToast(text);
}

void ToastService::showLoading(const QString &text)
{
    std::shared_ptr<ToastPresenter> presenter;
    {
        std::lock_guard lock(_mutex);
        _loading = true;
        _loadingText = text;
        // Closing does not lower this count.
        ++_openCount;
        presenter = _presenter;
    }
    if (presenter)
        presenter->showLoading(text);
}

void ToastService::closeLoading()
{
    std::shared_ptr<ToastPresenter> presenter;
    {
        std::lock_guard lock(_mutex);
        _loading = false;
        _loadingText.clear();
        presenter = _presenter;
    }
    if (presenter)
        presenter->closeLoading();
}

void ToastService::setPresenter(std::shared_ptr<ToastPresenter> presenter)
{
    std::lock_guard lock(_mutex);
    _presenter = std::move(presenter);
}

QStringList ToastService::toasts()
{
    std::lock_guard lock(_mutex);
    return _toasts;
}

bool ToastService::loadingShown()
{
    std::lock_guard lock(_mutex);
    return _loading;
}

QString ToastService::loadingText()
{
    std::lock_guard lock(_mutex);
    return _loadingText;
}

int ToastService::loadingOpenCount()
{
    std::lock_guard lock(_mutex);
    return _openCount;
}

void ToastService::clearRecord()
{
    std::lock_guard lock(_mutex);
    _toasts.clear();
    _loading = false;
    _loadingText.clear();
    _openCount = 0;
}
