#pragma once
// The one timing seam: every pause and every time-out of the program goes through here, so
// tests can shorten them all at once.
#include <QCoro/QCoroTask>

#include <chrono>

namespace timing {

// Pauses the calling task for the given time (scaled), without blocking the event loop.
QCoro::Task<void> sleep(std::chrono::milliseconds span);

// A span after the scale was applied (for time-outs given to Qt).
std::chrono::milliseconds scaled(std::chrono::milliseconds span);

// Multiplies every pause and time-out; 1.0 in the program. Tests use e.g. 0.01.
void setScale(double factor);
double scale();

} // namespace timing
