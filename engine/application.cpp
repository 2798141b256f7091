/*
 * Event delivery runs inside a try block, and whatever escapes it goes to a replaceable
 * process-wide handler or, when none is set, to standard error. The handler sits behind a mutex
 * that is held only while it is swapped or copied, so the callback itself runs unlocked.
 */
#include "engine/application.h"

#include <iostream>
#include <mutex>
#include <stdexcept>

namespace engine {
namespace {

std::mutex g_handlerMutex;
Application::EventErrorHandler g_handler;

void writeToStandardError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::cerr << "error in event delivery: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "error in event delivery: unknown error" << std::endl;
    }
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

Application::~Application() = default;

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Working on a copy lets the handler call setEventErrorHandler without deadlocking on the
        // mutex, which is not recursive.
        const EventErrorHandler handler = eventErrorHandler();
        const std::exception_ptr error = std::current_exception();
        try {
            if (handler)
                handler(error, event->type());
            else
                writeToStandardError(error);
        } catch (...) {
            // A failing handler must not end the event loop either.
            writeToStandardError(std::current_exception());
        }
        return false;
    }
}

Application::EventErrorHandler Application::setEventErrorHandler(EventErrorHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    // After the swap the parameter holds the former handler, ready to be returned.
    std::swap(g_handler, handler);
    return handler;
}

Application::EventErrorHandler Application::eventErrorHandler()
{
    std::lock_guard lock(g_handlerMutex);
    return g_handler;
}

} // namespace engine
