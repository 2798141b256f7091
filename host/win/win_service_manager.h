#pragma once
// The Windows service control manager behind the service_control seam.
#include "../common/service_control.h"

namespace win_service {

class WinServiceManager : public service_control::ServiceManager {
public:
    Handle openManager() override;
    Handle openService(Handle manager, const std::string &name) override;
    std::optional<service_control::ServiceState> queryState(Handle service) override;
    bool start(Handle service) override;
    bool sendStop(Handle service) override;
    Handle create(Handle manager, const service_control::ServiceDefinition &definition) override;
    bool setFailureActions(Handle service, const service_control::ServiceDefinition &definition) override;
    void close(Handle handle) override;
    void sleepMs(int milliseconds) override;
};

// The state for a SERVICE_* state number; none for an unknown number.
std::optional<service_control::ServiceState> StateFromWin32(unsigned long state);

} // namespace win_service
