#pragma once
// Fire-and-forget work. The task runs to its end on the event loop; whatever it throws is
// handed to the asynchronous error hook (logged and swallowed), so nothing escapes.
#include <QCoro/QCoroTask>

#include <functional>

// Starts a task that nobody awaits.
void spawn(QCoro::Task<void> task);

// How many spawned tasks have not ended yet (what a test waits to fall to zero before it looks
// at the outcome of a click).
int spawnedRunning();

// Runs a plain callable (a slot body) and hands what it throws to the error hook.
void guarded(const std::function<void()> &body);
