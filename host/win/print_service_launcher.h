#pragma once
// Starting the print service program at start-up: elevated ("runas"), hidden, with "-start".
#include <string>

namespace print_service_launcher {

struct LaunchRequest {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    int show = 0; // a SW_ value
};

// The request for the print service beside the host in executableDir ("/" separators).
LaunchRequest PrintServiceLaunch(const std::string &executableDir);

// Hands the request to the shell; answers whether the shell accepted it (callers at start-up
// ignore the answer).
bool Launch(const LaunchRequest &request);

} // namespace print_service_launcher
