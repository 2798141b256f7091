/*
 * Reconnects the batch, asks whether printers may be changed, then runs one write per listed id
 * through the batch runner and folds the results into a single bool. A printer counts as reached
 * when its result holds code 0. An empty code list stands for a refused write as well as for one
 * that raised, so the fold needs no separate error path.
 */
#include "device_tools/print_text/batch_command.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/device/async_task.h"
#include "core/tool/device/reconnect.h"
#include "devices/account/account_check.h"

namespace batch_command {

namespace {

QCoro::Task<SinglePrinterTaskResult> sendAsyncTask(SinglePrinterTaskParams params)
{
    const QString printerId = HttpApi::printerIdMap.value(params.id);
    const promise::Reply reply =
        co_await promise::getWriteData(printerId, params.data.value(QStringLiteral("command")).toString());
    SinglePrinterTaskResult result;
    result.id = params.id;
    // The type is checked before get, so a missing or textual code leaves codes empty and raises
    // nothing.
    if (reply && reply->contains("code") && (*reply)["code"].is_number_integer() && (*reply)["code"].get<int>() == 0)
        result.codes.append(0);
    co_return result;
}

} // namespace

QCoro::Task<bool> sendToBatch(QString command, std::function<void(qint64 id, const QString &error)> logFailure)
{
    co_await reconnect::reconnect();
    if (HttpApi::batchIdsList.isEmpty())
        co_return false;
    auto allowed = account_check::mayChangePrinters();
    if (!co_await std::move(allowed))
        co_return false;
    QList<SinglePrinterTaskParams> tasks;
    for (const qint64 id : HttpApi::batchIdsList)
        tasks.append(SinglePrinterTaskParams{id, {{QStringLiteral("command"), command}}});
    const qsizetype expected = tasks.size();
    const auto failed = [logFailure](const SinglePrinterTaskParams &params, const QString &error) {
        if (logFailure)
            logFailure(params.id, error);
        return SinglePrinterTaskResult{params.id, {}};
    };
    auto run = asyncTask::asyncTaskCompleter(std::move(tasks), &sendAsyncTask, failed);
    const QList<SinglePrinterTaskResult> results = co_await std::move(run);
    // Two results for three tasks give false, even when both hold code 0.
    if (results.size() != expected)
        co_return false;
    for (const SinglePrinterTaskResult &r : results) {
        if (!r.codes.contains(0))
            co_return false;
    }
    co_return true;
}

} // namespace batch_command
