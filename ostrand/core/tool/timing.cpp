/*
 * Applies one atomic scale factor to the program's pauses and time-outs.
 */
#include "core/tool/timing.h"

#include <QCoro/QCoroTimer>

#include <atomic>

namespace timing {
namespace {
std::atomic<double> g_scale{1.0};
}

std::chrono::milliseconds scaled(std::chrono::milliseconds span)
{
    const double factor = g_scale.load();
    if (factor == 1.0)
        return span;
    // The fraction is cut off: 50 ms at a factor of 0.01 gives 0 ms.
    return std::chrono::milliseconds(static_cast<long long>(double(span.count()) * factor));
}

QCoro::Task<void> sleep(std::chrono::milliseconds span)
{
    QTimer timer;
    precise(timer);
    timer.setSingleShot(true);
    timer.start(scaled(span));
    co_await timer;
}

// Zero or a negative factor restores 1.0.
void setScale(double factor) { g_scale = factor > 0 ? factor : 1.0; }

} // namespace timing
