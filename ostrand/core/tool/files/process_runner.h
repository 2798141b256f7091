#pragma once
// Running an outside program: started directly with an argument list (no command shell), given
// bytes on its standard input, awaited without blocking the event loop. Its output is thrown
// away (it may hold secrets). The runner in use can be replaced (tests install a recording one).
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

struct ProcessOutcome {
    bool started = false;   // false: the program could not be started (see error)
    bool finished = false;  // false: it crashed or was stopped after the time-out
    int exitCode = -1;      // valid when finished
    QString error;          // why it did not start or finish

    bool succeeded() const { return started && finished && exitCode == 0; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Never raises; a program still running after the time-out is killed.
    virtual QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, QByteArray standardInput,
                                            std::chrono::milliseconds timeout) = 0;

    // The runner in use (the QProcess one unless another was installed).
    static std::shared_ptr<ProcessRunner> instance();
    // nullptr returns to the QProcess runner.
    static void setInstance(std::shared_ptr<ProcessRunner> runner);
};

class QProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, QByteArray standardInput,
                                    std::chrono::milliseconds timeout) override;
};
