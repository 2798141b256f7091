/*
 * Stands in for the service manager, so code written against service_control::ServiceManager can
 * run without touching a real service. A test sets the public switches and the script, runs the
 * code, then reads the counters, the log and the number of open handles. track() numbers the
 * handles upward from 100 and close() takes them out of the same set; 0 is the answer for a failed
 * open. The mutex covers the methods only: the public fields are plain, so don't touch them while
 * another thread is calling in.
 */
#pragma once
// A scripted service manager: each status read answers the next state of the script (the last
// one repeats), "start" and "stop" requests and waits are recorded, and every handle handed out
// must be closed again. Thread-safe, so the service worker can use it.
#include "common/service_control.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testing_fakes {

using service_control::ServiceState;
using State = std::optional<ServiceState>; // none: the status cannot be read

class FakeServiceManager : public service_control::ServiceManager {
public:
    bool managerOpens = true;
    bool installed = true;
    bool createSucceeds = true;
    // Must hold at least one entry, because queryState reads the front without a check.
    std::deque<State> script{ServiceState::Stopped};
    std::string serviceName = service_control::kServiceName;
    // Runs inside every wait (tests use it to hold the worker or count).
    std::function<void()> onSleep;

    Handle openManager() override
    {
        std::lock_guard lock(_mutex);
        _log.push_back("openManager");
        return managerOpens ? track() : 0;
    }
    Handle openService(Handle manager, const std::string &name) override
    {
        std::lock_guard lock(_mutex);
        _log.push_back("openService " + name);
        return manager && installed && name == serviceName ? track() : 0;
    }
    std::optional<ServiceState> queryState(Handle service) override
    {
        std::lock_guard lock(_mutex);
        ++queries;
        // A handle that is 0, unknown or already closed reads as no status and uses up no script
        // entry.
        if (!_open.count(service))
            return std::nullopt;
        const State state = script.front();
        if (script.size() > 1)
            script.pop_front();
        return state;
    }
    bool start(Handle) override
    {
        std::lock_guard lock(_mutex);
        // A start request doesn't change the state; only the script decides what the next read
        // answers.
        ++starts;
        _log.push_back("start");
        return true;
    }
    bool sendStop(Handle) override
    {
        std::lock_guard lock(_mutex);
        ++stops;
        _log.push_back("stop");
        return true;
    }
    Handle create(Handle manager, const service_control::ServiceDefinition &definition) override
    {
        std::lock_guard lock(_mutex);
        // Recorded before the refusal below, so created counts attempts and not successes.
        created.push_back(definition);
        _log.push_back("create");
        if (!manager || !createSucceeds)
            return 0;
        installed = true;
        return track();
    }
    bool setFailureActions(Handle, const service_control::ServiceDefinition &definition) override
    {
        std::lock_guard lock(_mutex);
        failureActions.push_back(definition);
        _log.push_back("failureActions");
        return true;
    }
    void close(Handle handle) override
    {
        std::lock_guard lock(_mutex);
        // Closing 0 or closing a handle twice lands here.
        if (!_open.erase(handle))
            ++badCloses;
    }
    void sleepMs(int milliseconds) override
    {
        {
            std::lock_guard lock(_mutex);
            ++sleeps;
            sleptMs += milliseconds;
        }
        // Called after the lock is released: the mutex is not recursive, so a callback that asks
        // for log() would otherwise deadlock.
        if (onSleep)
            onSleep();
    }

    std::size_t openHandles() const
    {
        std::lock_guard lock(_mutex);
        return _open.size();
    }
    std::vector<std::string> log() const
    {
        std::lock_guard lock(_mutex);
        return _log;
    }

    int queries = 0;
    int starts = 0;
    int stops = 0;
    int sleeps = 0;
    int sleptMs = 0;
    int badCloses = 0;
    std::vector<service_control::ServiceDefinition> created;
    std::vector<service_control::ServiceDefinition> failureActions;

private:
    Handle track()
    {
        const Handle handle = _next++;
        _open.insert(handle);
        return handle;
    }
    mutable std::mutex _mutex;
    std::set<Handle> _open;
    std::vector<std::string> _log;
    Handle _next = 100;
};

} // namespace testing_fakes
