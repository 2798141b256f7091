#include "orm/db_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>

namespace orm {
namespace {
std::atomic<int> g_liveThreads{0};
// Threads whose worker is gone and which still run their last jobs (closing their connection).
std::atomic<int> g_endingThreads{0};

// Waits (blocking, at most `limit`) until the count is down to zero.
void waitUntilNone(const std::atomic<int> &threads, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (threads.load() > 0 && std::chrono::steady_clock::now() < end)
        QThread::msleep(2);
}

// When the application object ends, the threads still closing a connection are given the time
// to finish: the program's static destructors that follow take Qt's database support away, and a
// thread still using it then would bring the process down.
void waitForEndingThreads() { waitUntilNone(g_endingThreads, std::chrono::seconds(2)); }
} // namespace

DbWorker::DbWorker(const QString &name, std::function<void()> onShutdown) : _onShutdown(std::move(onShutdown))
{
    _thread = new QThread;
    _thread->setObjectName(name);
    _context = new QObject;
    _context->moveToThread(_thread);
    static const bool waitsAtExit = (qAddPostRoutine(&waitForEndingThreads), true);
    (void)waitsAtExit;
    ++g_liveThreads;
    QObject::connect(_thread, &QThread::finished, _context, &QObject::deleteLater);
    QObject::connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
    // A thread ends only through the shutdown its worker's destructor posts.
    QObject::connect(_thread, &QThread::finished, [] {
        --g_endingThreads;
        --g_liveThreads;
    });
    _thread->start();
}

DbWorker::~DbWorker()
{
    // Past the end of the application object (static clients at exit) nothing can be posted
    // any more; the idle thread ends with the process.
    if (!QCoreApplication::instance())
        return;
    // The last job: release what the jobs opened, then end the thread's event loop. Jobs posted
    // earlier still run first; nothing here waits for them.
    ++g_endingThreads;
    post([shutdown = std::move(_onShutdown)] {
        if (shutdown) {
            try {
                shutdown();
            } catch (...) {
            }
        }
        QThread::currentThread()->quit();
    });
}

void DbWorker::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(_context, std::move(job), Qt::QueuedConnection);
}



void DbWorker::waitForThreads(std::chrono::milliseconds limit) { waitUntilNone(g_liveThreads, limit); }

} // namespace orm
