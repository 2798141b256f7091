// The answers of the service-control channel's four methods.
#include "common/service_calls.h"
#include "engine/codec/standard_method_codec.h"
#include "fake_service_manager.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace service_calls;
using engine::MethodCall;
using engine::MethodResult;
using service_control::ServiceState;
using testing_fakes::FakeServiceManager;

namespace {

// The fake holds a mutex, so an Outcome can be neither copied nor moved; call() therefore fills
// one in place instead of returning it.
struct Outcome {
    MethodResult result = MethodResult::notImplemented();
    std::string printed;
    FakeServiceManager fake;
};

// The script must not be empty, as it replaces the fake's default and the fake reads its front
// entry unchecked.
void call(Outcome &outcome, const MethodCall &methodCall, std::deque<testing_fakes::State> script, bool installed)
{
    outcome.fake.script = std::move(script);
    outcome.fake.installed = installed;
    std::ostringstream out;
    ServiceContext context{outcome.fake, service_control::PrintServiceDefinition("C:/App"), out};
    outcome.result = HandleServiceCall(methodCall, context);
    outcome.printed = out.str();
}

} // namespace

TEST(ServiceCalls, AnswersEachMethod)
{
    const auto Running = ServiceState::Running;
    const auto Stopped = ServiceState::Stopped;
    struct Case {
        const char *name;
        std::string method;
        std::deque<testing_fakes::State> script;
        bool installed;
        MethodResult expected;
        int creates;
    };
    // startService answers 1 even for a missing service, whereas reStartService reports the
    // failure as 0. The restart script is used up read by read: Running on entry, Running before
    // the stop request, Stopped to end the stop, then Stopped on entry to the start, Stopped
    // before the start request, and Running.
    const Case cases[] = {
        {"running", "IsServiceRunning", {Running}, true, MethodResult::success(true), 0},
        {"start pending", "IsServiceRunning", {ServiceState::StartPending}, true, MethodResult::success(true), 0},
        {"stopped", "IsServiceRunning", {Stopped}, true, MethodResult::success(false), 0},
        {"not installed", "IsServiceRunning", {Running}, false, MethodResult::success(false), 0},
        {"start succeeds", "startService", {Stopped, Stopped, Running}, true, MethodResult::success(std::int32_t(1)), 0},
        {"start fails yet answers 1", "startService", {Stopped}, false, MethodResult::success(std::int32_t(1)), 0},
        {"restart succeeds", "reStartService", {Running, Running, Stopped, Stopped, Stopped, Running}, true,
         MethodResult::success(std::int32_t(1)), 0},
        {"restart of a missing service", "reStartService", {Running}, false, MethodResult::success(std::int32_t(0)), 0},
        {"install creates", "InstallService", {Running}, false, MethodResult::success(std::int32_t(1)), 1},
        {"install of a running service", "InstallService", {Running}, true, MethodResult::success(std::int32_t(1)), 0},
        {"other case", "isServiceRunning", {Running}, true, MethodResult::notImplemented(), 0},
        {"unknown name", "stopService", {Running}, true, MethodResult::notImplemented(), 0},
        {"empty name", "", {Running}, true, MethodResult::notImplemented(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Arguments are never read: a map is as good as none.
        Outcome outcome;
        call(outcome, MethodCall{c.method, engine::EncodableMap{{"x", 1}}}, c.script, c.installed);
        EXPECT_EQ(outcome.result, c.expected);
        EXPECT_EQ(int(outcome.fake.created.size()), c.creates);
        // The line is printed for startService whether or not the start works, and for no other
        // method in the table.
        EXPECT_EQ(outcome.printed, c.method == "startService" ? "PCSUnitFlag : \n" : "");
        // Ties the two lists of names together: a name that IsServiceMethod accepts must get a
        // real answer, and one that it rejects must be answered as not implemented.
        EXPECT_EQ(IsServiceMethod(c.method), !c.expected.isNotImplemented());
    }
}

TEST(ServiceCalls, EncodedCallsAndReplies)
{
    namespace codec = engine::standard_method_codec;
    FakeServiceManager fake;
    // One entry is enough for all the calls below: it repeats, so each call finds a running
    // service and their order doesn't matter.
    fake.script = {ServiceState::Running};
    std::ostringstream out;
    ServiceContext context{fake, service_control::PrintServiceDefinition("C:/App"), out};

    struct Case {
        const char *name;
        engine::ByteBuffer message;
        engine::ByteBuffer reply;
    };
    // A reply starts with 0 for success, followed by the value: a single byte for true, or a type
    // byte and four bytes, lowest first, for the 32-bit 1. An unknown method gets an empty reply
    // and not an error.
    const Case cases[] = {
        {"IsServiceRunning", codec::encodeMethodCall({"IsServiceRunning", {}}), {0, 1}},
        {"InstallService", codec::encodeMethodCall({"InstallService", {}}), {0, 3, 1, 0, 0, 0}},
        {"unknown", codec::encodeMethodCall({"zero", {}}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HandleServiceMessage(c.message, context), c.reply);
    }
    // Bytes that can't be decoded as a call get an error envelope, which the caller can tell apart
    // from the empty reply for an unknown method.
    const auto refused = codec::decodeEnvelope(HandleServiceMessage({7, 9, 'x'}, context));
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.errorCode(), "malformed_call");
}
