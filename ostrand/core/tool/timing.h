#pragma once
// The one timing seam: every pause and every time-out of the program goes through here, so
// tests can shorten them all at once. Pauses and limits run on precise timers: Qt's default
// (coarse) timers may fire up to 5 % early, and no wait may be shorter than its figure.
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace timing {

// Pauses the calling task for the given time (scaled), without blocking the event loop.
QCoro::Task<void> sleep(std::chrono::milliseconds span);

// A span after the scale was applied (for time-outs given to Qt).
std::chrono::milliseconds scaled(std::chrono::milliseconds span);

// Makes a timer fire no earlier than its interval.
inline void precise(QTimer &timer) { timer.setTimerType(Qt::PreciseTimer); }

// Multiplies every pause and time-out; 1.0 in the program. Tests use e.g. 0.01.
void setScale(double factor);

// Wakes a waiting task when the awaited signal or the limit comes first.
class Wake : public QObject {
    Q_OBJECT
signals:
    void woke();
};

// Waits for the object's signal or for the (scaled) limit; answers true when the signal came.
template <typename Object, typename Signal>
QCoro::Task<bool> signalWithin(Object *object, Signal signal, std::chrono::milliseconds limit)
{
    Wake wake;
    QTimer timer;
    precise(timer);
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(object, signal, &wake, [&wake] { emit wake.woke(); });
    QObject::connect(&timer, &QTimer::timeout, &wake, [&wake, &timedOut] {
        timedOut = true;
        emit wake.woke();
    });
    timer.start(scaled(limit));
    co_await qCoro(&wake, &Wake::woke);
    co_return !timedOut;
}

} // namespace timing
