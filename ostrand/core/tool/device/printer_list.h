#pragma once
// Closing every printer the print service holds open (window close, logout).
#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>

namespace printer_list {

// What a run of getConnectPrinterList got to, for a caller that waits on it with a limit per
// answer of the service: changed() comes with every answer (the list, each close request) and
// once more at the end.
class CloseProgress : public QObject {
    Q_OBJECT
public:
    // The service's list arrived (its printer ids in order).
    void listed(QStringList ids);
    // The service answered a request (any code).
    void answered();
    // A printer was closed (its close answered code 0).
    void closed(const QString &id);
    // The run is over (done, failed or given up by the service).
    void finish();

    bool listArrived() const { return _listArrived; }
    bool finished() const { return _finished; }
    // The listed printers that were not closed, in list order.
    QStringList notClosed() const;

signals:
    void changed();

private:
    QStringList _listed;
    QStringList _closed;
    bool _listArrived = false;
    bool _finished = false;
};

// Asks the service for its usable printers and closes each entry that has a "guid", one after
// the other. No list (service down): closes nothing. A close that gets no reply at all (the
// service fails) ends the run: the printers after it are not tried. Never raises. The progress,
// when given, hears of every answer and of the end.
QCoro::Task<void> getConnectPrinterList(std::shared_ptr<CloseProgress> progress = {});

} // namespace printer_list
