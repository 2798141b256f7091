#include "core/tool/error_hooks.h"

#include "core/tool/log_utils.h"

#include "engine/application.h"

#include <mutex>
#include <stdexcept>

namespace error_hooks {
namespace {
std::mutex g_observerMutex;
std::function<void(const QString &)> g_observer;

void emitLine(const QString &line)
{
    LogUtils::d(line);
    std::function<void(const QString &)> observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(line);
}
// Events of building, laying out and painting a view.
bool isViewEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::Expose:
        return true;
    default:
        return false;
    }
}
} // namespace

void install()
{
    // What escapes an event handler reaches the application object, which hands it here and
    // goes on: an error while the view is built, laid out or painted is a UI error; one from
    // input, a timer or a queued call is asynchronous.
    engine::Application::setEventErrorHandler([](std::exception_ptr error, QEvent::Type during) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            if (isViewEvent(during))
                reportUiError(describeCurrentException());
            else
                reportAsyncError(describeCurrentException());
        }
    });
}

void reportUiError(const QString &error, const QString &stack)
{
    emitLine(QStringLiteral("globe -> ") + error + QStringLiteral("\n") + stack);
}

void reportAsyncError(const QString &error, const QString &stack)
{
    emitLine(QStringLiteral("globe ->  ") + error + QStringLiteral("\n") + stack);
}

QString describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void setObserver(std::function<void(const QString &)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_observer = std::move(observer);
}

} // namespace error_hooks
