#include "orm/db_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>

namespace orm {
namespace {
std::atomic<int> g_liveThreads{0};
}

DbWorker::DbWorker(const QString &name, std::function<void()> onShutdown) : _onShutdown(std::move(onShutdown))
{
    _thread = new QThread;
    _thread->setObjectName(name);
    _context = new QObject;
    _context->moveToThread(_thread);
    ++g_liveThreads;
    QObject::connect(_thread, &QThread::finished, _context, &QObject::deleteLater);
    QObject::connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
    QObject::connect(_thread, &QThread::finished, [] { --g_liveThreads; });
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

bool DbWorker::onWorkerThread() const { return QThread::currentThread() == _thread; }

int DbWorker::liveThreads() { return g_liveThreads.load(); }

void DbWorker::waitForThreads(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (g_liveThreads.load() > 0 && std::chrono::steady_clock::now() < end)
        QThread::msleep(2);
}

} // namespace orm
