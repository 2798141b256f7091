#pragma once
// Interception of the main window's close request.
#include <QCoro/QCoroTask>

#include <functional>

namespace engine {

class WindowClose {
public:
    static constexpr const char *kPluginName = "window_close";
    virtual ~WindowClose() = default;

    // Answers whether the window may close. While it runs, further close requests are ignored.
    using CloseHandler = std::function<QCoro::Task<bool>()>;

    // Every close request is offered to the handler; the window closes only when it answers
    // true (or raises: the error is logged and the window closes). An empty handler lets every
    // close request through at once.
    virtual void setCloseHandler(CloseHandler handler) = 0;
};

} // namespace engine
