#pragma once
// Sending one command (hex text, as promise::getWriteData takes it) to every printer of the
// batch: the batch is reconnected first, then each printer of HttpApi::batchIdsList gets the
// command through the batch runner.
//
// Service function: the outcome is a value, nothing raises. A send that raises is handed to
// logFailure(device id, error text) and counts as refused. Runs on the GUI event loop.
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace batch_command {

// Whether every printer of the batch answered code 0; false also when no printer is left in the
// batch after the reconnect (nothing is sent then).
QCoro::Task<bool> sendToBatch(QString command, std::function<void(qint64 id, const QString &error)> logFailure);

} // namespace batch_command
