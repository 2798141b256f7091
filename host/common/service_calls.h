#pragma once
// The answers of the service-control channel "zuno.channel", without Qt: the four methods and
// their replies, on a ServiceManager. Arguments are never read. Blocking: run on the service
// worker. Failures are values (false, 0), never errors.
//
//   startService     -> int 1 (whatever the start gave)
//   IsServiceRunning -> bool
//   reStartService   -> int 1 or 0
//   InstallService   -> int 1
//   any other name   -> not implemented
#include "engine/codec/encodable_value.h"
#include "engine/codec/standard_method_codec.h"
#include "service_control.h"

#include <ostream>

namespace service_calls {

inline constexpr const char *kChannelName = "zuno.channel";

struct ServiceContext {
    service_control::ServiceManager &manager;
    service_control::ServiceDefinition definition; // the print service as InstallService creates it
    std::ostream &out;                              // diagnostic lines
};

// True for the four method names (exact, case-sensitive).
bool IsServiceMethod(const std::string &method);

engine::MethodResult HandleServiceCall(const engine::MethodCall &call, ServiceContext &context);

// One encoded call in, its encoded reply out (the empty reply for not-implemented); a call that
// cannot be decoded is answered with the error "malformed_call".
engine::ByteBuffer HandleServiceMessage(const engine::ByteBuffer &message, ServiceContext &context);

} // namespace service_calls
