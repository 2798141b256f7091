#pragma once
// Shared set-up of the print-service tests: a temporary program folder whose
// config/port.config names the port of an in-process simulated print service, a fresh
// transport client, the application log written into the folder, every pause and time-out
// shortened, and a messenger on which a fake host answers the service-control channel.
#include "core/channel/ai_channel.h"
#include "core/channel/channel_messenger.h"
#include "core/request/http_client.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "engine/messenger/method_channel.h"
#include "support/await_task.h"
#include "support/temp_program_dir.h"
#include "zuno_sim/simulator.h"

#include <QFile>
#include <QStringList>

#include <deque>
#include <string>
#include <vector>

namespace requesttest {

// The host side of "zuno.channel": records each call (with the number of HTTP requests the
// simulator had seen at that moment) and answers from a script.
class FakeServiceHost {
public:
    struct Call {
        std::string method;
        std::size_t requestsBefore = 0;
    };

    FakeServiceHost(engine::BinaryMessenger &messenger, const zuno_sim::Simulator *sim)
        : _channel(messenger, QString::fromLatin1(AiChannel::channelName)), _sim(sim)
    {
        _channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodReply reply) {
            calls.push_back({call.method, _sim ? _sim->requestCount() : 0});
            if (call.method == "IsServiceRunning") {
                const engine::EncodableValue answer = running.size() > 1 ? running.front() : running.back();
                if (running.size() > 1)
                    running.pop_front();
                if (answer.is<std::string>() && answer.get<std::string>() == "error")
                    reply.error("scm_failed", "cannot open the service manager");
                else
                    reply.success(answer);
            } else if (call.method == "InstallService") {
                reply.success(installAnswer);
            } else {
                reply.notImplemented();
            }
        });
    }

    std::vector<std::string> methods() const
    {
        std::vector<std::string> out;
        for (const auto &c : calls)
            out.push_back(c.method);
        return out;
    }

    // Answers of "IsServiceRunning", one per call; the last one repeats. The text "error"
    // answers an error.
    std::deque<engine::EncodableValue> running{engine::EncodableValue(true)};
    engine::EncodableValue installAnswer{std::int32_t(1)};
    std::vector<Call> calls;

private:
    engine::MethodChannel _channel;
    const zuno_sim::Simulator *_sim;
};

class RequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timing::setScale(0.01);
        const int port = sim.start();
        programDir.write("config/port.config", QByteArray::number(port));
        HttpClient::resetForTesting();
        LogUtils::init();
        app_channels::setMessenger(&messenger);
    }

    void TearDown() override
    {
        HttpClient::resetForTesting();
        app_channels::setMessenger(nullptr);
        timing::setScale(1.0);
    }

    // The application log written so far.
    QString logText() const
    {
        QFile file(LogUtils::logFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    // The messages of the log lines, in order (without the time stamps).
    QStringList logMessages() const
    {
        QStringList out;
        for (const QString &line : logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const int start = line.indexOf(QStringLiteral("]:  "));
            out.append(start >= 0 ? line.mid(start + 4) : line);
        }
        return out;
    }

    int countLines(const QString &message) const { return int(logMessages().count(message)); }

    testsupport::TempProgramDir programDir;
    zuno_sim::Simulator sim;
    engine::BinaryMessenger messenger;
    FakeServiceHost host{messenger, &sim};
};

} // namespace requesttest
