// Test main for Qt tests: an offscreen application object of the program's own class lives for
// the whole run, so widgets, timers, sockets and coroutines work as they do in the program.
// An exception that escapes event delivery fails the running test (the program would log and
// swallow it); tests of the error hooks install the app's handler in its place.
#include "engine/application.h"

#include <gtest/gtest.h>

#include <stdexcept>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    engine::Application app(argc, argv);
    engine::Application::setEventErrorHandler([](std::exception_ptr error, QEvent::Type) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "exception escaped event delivery: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "exception escaped event delivery";
        }
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
