/*
 * Receives method calls from the engine's messenger and moves the service-related ones off the
 * thread that delivers them. The handler answers unknown names itself and posts the others to a
 * worker, whose single thread runs them against the service manager and sends the replies. One
 * static pointer owns the current channel; set-up and tear-down both change it without a lock, so
 * they belong on the same thread.
 */
#include "service_channel.h"

#include "common/service_calls.h"
#include "engine/messenger/method_channel.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

namespace service_channel {

namespace {

// One thread running jobs in the order they came. Jobs still queued at the end are dropped.
class ServiceWorker {
public:
    ServiceWorker() : _thread([this] { run(); }) {}
    ~ServiceWorker()
    {
        {
            // Setting the flag under the mutex means the thread cannot miss it between testing its
            // condition and going to sleep.
            std::lock_guard lock(_mutex);
            _stopping = true;
            _jobs.clear();
        }
        _wake.notify_all();
        _thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            // Declared inside the loop so that a finished job, with the reply it captured, is
            // destroyed before the next wait.
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_stopping)
                    return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            // Runs with the mutex released, so post() does not wait for a slow job.
            job();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    // Stays the last member: the new thread uses the mutex, condition and queue at once, so they
    // must already be constructed.
    std::thread _thread;
};

class ServiceChannel {
public:
    ServiceChannel(engine::Engine &engine, std::shared_ptr<service_control::ServiceManager> manager,
                   service_control::ServiceDefinition definition)
        : _manager(std::move(manager)), _definition(std::move(definition)),
          _channel(engine.messenger(), QString::fromLatin1(service_calls::kChannelName))
    {
        _channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodReply reply) {
            std::cout << call.method << std::endl;
            if (!service_calls::IsServiceMethod(call.method)) {
                reply.notImplemented();
                return;
            }
            // Call and reply are copied because the handler returns before the job runs. Capturing
            // this is sound only because the worker joins before the other members are destroyed.
            _worker.post([this, call, reply] {
                service_calls::ServiceContext context{*_manager, _definition, std::cout};
                reply.send(service_calls::HandleServiceCall(call, context));
            });
        });
    }

private:
    std::shared_ptr<service_control::ServiceManager> _manager;
    service_control::ServiceDefinition _definition;
    engine::MethodChannel _channel;
    ServiceWorker _worker; // last member: it ends (and joins) first
};

std::unique_ptr<ServiceChannel> &owner()
{
    static std::unique_ptr<ServiceChannel> channel;
    return channel;
}

} // namespace

void SetUpServiceChannel(engine::Engine &engine, std::shared_ptr<service_control::ServiceManager> manager,
                         service_control::ServiceDefinition definition)
{
    std::cout << "===== printer_initialize =======" << std::endl << std::endl;
    // The old channel ends before the new one is built; assignment alone would construct the
    // second while the first still held the same channel name.
    owner().reset();
    owner() = std::make_unique<ServiceChannel>(engine, std::move(manager), std::move(definition));
}

void TearDownServiceChannel()
{
    owner().reset();
}

} // namespace service_channel
