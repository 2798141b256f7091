#pragma once
// The application object of the program (and of the test programs): a QApplication whose
// event delivery does not let an exception through. An exception that escapes an event handler
// (painting, layout, resizing, input, a timer, a queued slot) is handed to the event error
// handler and the event counts as not handled; the event loop goes on.
//
// The app registers its handler when it installs its error hooks; until then (or with no
// handler) the error is written to standard error. GUI thread only.
#include "engine/engine_export.h"

#include <QApplication>
#include <QEvent>

#include <exception>
#include <functional>

namespace engine {

class ENGINE_EXPORT Application : public QApplication {
    Q_OBJECT
public:
    // The error and the kind of event whose delivery raised it.
    using EventErrorHandler = std::function<void(std::exception_ptr error, QEvent::Type during)>;

    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Replaces the handler (none: standard error); answers the one it replaces.
    static EventErrorHandler setEventErrorHandler(EventErrorHandler handler);
    static EventErrorHandler eventErrorHandler();
};

} // namespace engine
