/*
 * Closes the print service's printers one at a time, each close awaited before the next is sent.
 * closeAll() walks the list and reports to the optional CloseProgress, whose changed() signal
 * wakes a waiting caller; getConnectPrinterList() adds finish() once the walk has returned, early
 * or not.
 */
#include "core/tool/device/printer_list.h"

#include "core/request/promise.h"

namespace printer_list {

void CloseProgress::listed(QStringList ids)
{
    _listed = std::move(ids);
    _listArrived = true;
    emit changed();
}

void CloseProgress::answered() { emit changed(); }

void CloseProgress::closed(const QString &id)
{
    _closed << id;
    emit changed();
}

void CloseProgress::finish()
{
    _finished = true;
    emit changed();
}

// Also empty before the list has arrived, so check listArrived() before reading an empty result as
// everything closed. Printers that were never tried stay in it.
QStringList CloseProgress::notClosed() const
{
    QStringList out;
    for (const QString &id : _listed)
        if (!_closed.contains(id))
            out << id;
    return out;
}

namespace {
QStringList printerIds(const promise::Json &printers)
{
    QStringList ids;
    if (!printers.is_array())
        return ids;
    for (const auto &entry : printers) {
        if (!entry.is_object())
            continue;
        const auto guid = entry.find("guid");
        if (guid != entry.end() && guid->is_string())
            ids << QString::fromStdString(guid->get<std::string>());
    }
    return ids;
}

QCoro::Task<void> closeAll(CloseProgress *progress)
{
    const promise::Reply printers = co_await promise::getUsablePrinterList();
    if (!printers)
        co_return;
    const QStringList ids = printerIds(*printers);
    if (progress)
        progress->listed(ids);
    for (const QString &id : ids) {
        // A request without any reply (the service fails) ends the run; an answer goes on.
        bool failed = false;
        const promise::Reply reply = co_await promise::printerClose(id, [progress, &failed](const promise::Reply &answer) {
            if (!answer) {
                failed = true;
                return false;
            }
            if (progress)
                progress->answered();
            return true;
        });
        if (failed)
            co_return;
        // A nonzero code is an answer but no close: the walk goes on and the id stays in
        // notClosed().
        if (progress && reply && promise::codeIsZero(*reply))
            progress->closed(id);
    }
}
} // namespace

QCoro::Task<void> getConnectPrinterList(std::shared_ptr<CloseProgress> progress)
{
    co_await closeAll(progress.get());
    if (progress)
        progress->finish();
}

} // namespace printer_list
