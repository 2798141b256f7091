#pragma once
// The process-wide error hooks: an error that escaped a UI step or an un-awaited task is
// printed and logged ("globe -> " for UI errors, "globe ->  " for asynchronous ones) and then
// swallowed, so the program keeps running and the operator sees nothing of it.
#include <QString>

#include <exception>
#include <functional>

namespace error_hooks {
// Installs the hooks (idempotent): from now on an exception that escapes event delivery of the
// application object (engine::Application) goes to reportUiError and the event loop goes on.
// Before install() errors reported here are still logged.
void install();
// Reports an error raised while building, laying out or painting a view.
void reportUiError(const QString &error, const QString &stack = {});
// Reports an uncaught asynchronous error (an event handler or a background completion).
void reportAsyncError(const QString &error, const QString &stack = {});
// The text of the exception being handled (call inside a catch block).
QString describeCurrentException();
// Tests can watch what reached the hooks.
void setObserver(std::function<void(const QString &line)> observer);
} // namespace error_hooks
