#include "devices/add_printer/serial_ports.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <libserialport.h>

#include <mutex>
#include <stdexcept>

namespace serial_ports {

namespace {
std::mutex g_mutex;
Lister g_lister;

Lister current()
{
    std::lock_guard lock(g_mutex);
    return g_lister ? g_lister : Lister(&systemPorts);
}
} // namespace

QStringList systemPorts()
{
    struct sp_port **ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        char *message = sp_last_error_message();
        const std::string text = message ? message : "sp_list_ports failed";
        sp_free_error_message(message);
        throw std::runtime_error(text);
    }
    QStringList names;
    for (int i = 0; ports && ports[i]; ++i)
        names.append(QString::fromUtf8(sp_get_port_name(ports[i])));
    sp_free_port_list(ports);
    return names;
}

QCoro::Task<QStringList> list()
{
    const Lister lister = current();
    auto future = QtConcurrent::run([lister] { return lister(); });
    co_return co_await std::move(future); // a failure of the lister is raised here
}

void setLister(Lister lister)
{
    std::lock_guard lock(g_mutex);
    g_lister = std::move(lister);
}

} // namespace serial_ports
