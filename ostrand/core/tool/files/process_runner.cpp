#include "core/tool/files/process_runner.h"

#include <QCoro/QCoroProcess>
#include <QProcess>

namespace {
std::shared_ptr<ProcessRunner> &installed()
{
    static std::shared_ptr<ProcessRunner> runner;
    return runner;
}
} // namespace

std::shared_ptr<ProcessRunner> ProcessRunner::instance()
{
    if (!installed())
        installed() = std::make_shared<QProcessRunner>();
    return installed();
}

void ProcessRunner::setInstance(std::shared_ptr<ProcessRunner> runner) { installed() = std::move(runner); }

QCoro::Task<ProcessOutcome> QProcessRunner::run(QString program, QStringList arguments, QByteArray standardInput,
                                                std::chrono::milliseconds timeout)
{
    ProcessOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    // Results are taken into named values before they are tested: g++ 12 can leak a coroutine
    // frame awaited inside a condition.
    const bool started = co_await qCoro(process).waitForStarted(timeout);
    if (!started) {
        outcome.error = process.errorString();
        co_return outcome;
    }
    outcome.started = true;
    process.write(standardInput);
    process.closeWriteChannel();
    const bool finished = co_await qCoro(process).waitForFinished(timeout);
    if (!finished) {
        outcome.error = QStringLiteral("no end within %1 ms").arg(timeout.count());
        process.kill();
        co_await qCoro(process).waitForFinished(timeout);
        co_return outcome;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        outcome.error = process.errorString();
        co_return outcome;
    }
    outcome.finished = true;
    outcome.exitCode = process.exitCode();
    co_return outcome;
}
