/*
 * Lists port names on a worker thread, through a replacement lister if one is set and otherwise
 * through the installed service. Both sit in globals behind one mutex; list() takes a copy under
 * the lock and runs it without, so a slow listing blocks no setter and a later change affects only
 * later listings.
 */
#include "devices/add_printer/serial_ports.h"

#include <QCoro/QCoroFuture>
#include <QException>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <stdexcept>

namespace serial_ports {

namespace {
std::mutex g_mutex;
Lister g_lister;
std::shared_ptr<engine::SerialPorts> g_service;

Lister current()
{
    std::lock_guard lock(g_mutex);
    if (g_lister)
        return g_lister;
    // The capture keeps the service alive until the listing ends, even if setService replaces it
    // meanwhile.
    return [service = g_service]() -> QStringList {
        if (!service)
            throw std::runtime_error("no serial port service");
        return service->listPorts();
    };
}
} // namespace

void setService(std::shared_ptr<engine::SerialPorts> service)
{
    std::lock_guard lock(g_mutex);
    g_service = std::move(service);
}

QCoro::Task<QStringList> list()
{
    const Lister lister = current();
    auto future = QtConcurrent::run([lister] { return lister(); });
    try {
        co_return co_await std::move(future);
    } catch (const QUnhandledException &wrapped) {
        // The worker's own error, as it was raised there.
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

void setLister(Lister lister)
{
    std::lock_guard lock(g_mutex);
    g_lister = std::move(lister);
}

} // namespace serial_ports
