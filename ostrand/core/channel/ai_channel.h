#pragma once
// The service-control channel "zuno.channel" to the host program, which answers whether the
// print service's Windows service runs and installs and starts it. Never raises: false or -1
// stands for every failure (no handler, an error answer, an answer of the wrong kind).
#include <QCoro/QCoroTask>

class AiChannel {
public:
    static constexpr const char *channelName = "zuno.channel";

    static AiChannel &instance();

    // "IsServiceRunning": true while the service is starting or running. On failure prints
    // "get status zuno service error:" and the error, and answers false.
    QCoro::Task<bool> getServiceStatus();
    // "InstallService": installs the service when absent and starts it; the host answers 1.
    // On failure logs "reStart zuno service error:" and the error, and answers -1.
    QCoro::Task<int> InstallService();

private:
    AiChannel() = default;
};
