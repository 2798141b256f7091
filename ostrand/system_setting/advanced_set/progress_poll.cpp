/*
 * Interprets the replies of a progress query and repeats a task at a fixed interval. read()
 * reduces a reply to a code, a percentage and an outcome; PeriodicPoll knows nothing of replies
 * and just starts its tick coroutine on each timeout between start() and stop().
 */
#include "system_setting/advanced_set/progress_poll.h"

#include "core/tool/spawn.h"
#include "core/tool/timing.h"

#include <algorithm>

namespace progress_poll {

bool isRunningCode(int code) { return code == 702 || code == -7102 || code == -10102 || code == -10103; }

Reading read(const promise::Reply &reply)
{
    Reading reading;
    reading.value = QStringLiteral("0");
    if (!reply)
        return reading;
    const auto custom = reply->find("custom");
    if (custom != reply->end() && custom->is_object()) {
        reading.hasCustom = true;
        const auto code = custom->find("code");
        if (code != custom->end() && code->is_number_integer())
            reading.code = code->get<int>();
        const auto value = custom->find("value");
        if (value != custom->end()) {
            if (value->is_string())
                reading.value = QString::fromStdString(value->get<std::string>());
            else if (value->is_number())
                reading.value = QString::fromStdString(value->dump());
        }
    }
    // Text that is not a number counts as 0 percent.
    reading.percent = reading.value.trimmed().toDouble();
    // {"code": 0, "value": 100} is done, as the number was turned into the text "100"; {"code":
    // 702, "value": "45"} is running at 45 percent.
    if (reading.code == 0 && reading.value == QLatin1String("100"))
        reading.outcome = Reading::Outcome::done;
    else if (isRunningCode(reading.code))
        reading.outcome = Reading::Outcome::running;
    else
        reading.outcome = Reading::Outcome::failed;
    return reading;
}

PeriodicPoll::PeriodicPoll(std::chrono::milliseconds interval, std::function<QCoro::Task<void>()> tick,
                           QObject *parent)
    : QObject(parent), _tick(std::move(tick))
{
    // A shortened interval never drops to 0 (which would poll on every event-loop pass).
    timing::precise(_timer);
    _timer.setInterval(std::max(timing::scaled(interval), std::chrono::milliseconds(1)));
    // Nothing here waits for the previous tick, so two can overlap when one outlasts the interval.
    connect(&_timer, &QTimer::timeout, this, [this] {
        if (!_stopped)
            spawn(_tick());
    });
}

void PeriodicPoll::start()
{
    _stopped = false;
    _timer.start();
}

// Prevents further ticks but does not cancel one already started.
void PeriodicPoll::stop()
{
    _stopped = true;
    _timer.stop();
}

} // namespace progress_poll
