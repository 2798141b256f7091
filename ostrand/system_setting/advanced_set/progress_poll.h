#pragma once
// Reading a "GetProcess" reply, and the periodic poll that asks for it.
#include "core/request/promise.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace progress_poll {

// The four custom codes that mean the download is still running.
bool isRunningCode(int code);

struct Reading {
    enum class Outcome {
        noReply, // the service could not be reached, or answered a non-zero code
        done,    // custom code 0 and value "100"
        running, // one of the running codes
        failed,  // any other custom code, or code 0 with another value
    };
    Outcome outcome = Outcome::noReply;
    bool hasCustom = false;
    int code = 0;            // the custom code (0 when absent)
    QString value;           // the custom value as text ("0" when absent)
    double percent = 0;      // value read as a number (0 when it is none)
};

Reading read(const promise::Reply &reply);

// A timer that starts tick() every interval (shortened by the timing seam) until stop(). Ticks
// do not wait for each other. Owned by its parent; stopping deletes nothing.
class PeriodicPoll : public QObject {
    Q_OBJECT
public:
    PeriodicPoll(std::chrono::milliseconds interval, std::function<QCoro::Task<void>()> tick,
                 QObject *parent = nullptr);
    void start();
    void stop();
    bool stopped() const { return _stopped; }

private:
    QTimer _timer;
    std::function<QCoro::Task<void>()> _tick;
    bool _stopped = false;
};

} // namespace progress_poll
