/*
 * Writes a text as one UTF-8 line to standard output and flushes it; a mutex keeps concurrent
 * lines whole.
 */
#include "orm/diagnostics.h"

#include <cstdio>
#include <mutex>

namespace orm::diagnostics {

void line(const QString &text)
{
    static std::mutex mutex;
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace orm::diagnostics
