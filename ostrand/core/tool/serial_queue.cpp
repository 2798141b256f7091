/*
 * Sets up a thread pool whose single worker survives idle spells between jobs.
 */
#include "core/tool/serial_queue.h"

#include <QThreadPool>

namespace serial_queue {

QThreadPool *make()
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    return pool;
}

} // namespace serial_queue
