// Method channels over the messenger: results, not-implemented, exactly one reply per call,
// queued (never re-entrant) delivery and replies from other threads.
#include "engine/codec/standard_message_codec.h"
#include "engine/messenger/method_channel.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace engine;
using testsupport::await;

namespace {

// Exercises method channels over one messenger in one process, so a test plays both caller and
// handler. A call travels by channel name through the event loop, the handler answers through a
// MethodReply, and the awaiting caller gets a MethodResult. A missing or silent handler gives "not
// implemented", while an exception or unreadable bytes give an error result. Tests that count
// completions start the call with collect() and run the event loop themselves; elsewhere await()
// does both.
class MessengerTest : public ::testing::Test {
protected:
    BinaryMessenger messenger;
};

// Starts a call and collects its result, counting how often it completed.
struct PendingResult {
    std::optional<MethodResult> result;
    int completions = 0;
};

// A QCoro task runs at once up to its first suspension, so calling this already starts the wait.
// The target is written later and has to outlive the call.
QCoro::Task<> collect(QCoro::Task<MethodResult> task, PendingResult *into)
{
    into->result = co_await std::move(task);
    // Raised after the result is stored, so a test that sees a completion can read the result.
    ++into->completions;
}

} // namespace

TEST_F(MessengerTest, AnswersEachKindOfResult)
{
    MethodChannel host(messenger, "zuno.channel");
    host.setMethodCallHandler([](const MethodCall &call, MethodReply reply) {
        if (call.method == "ok")
            reply.success(EncodableMap{{"echo", call.arguments}});
        else if (call.method == "fail")
            reply.error("E1", "went wrong", std::int32_t(7));
        else
            reply.notImplemented();
    });
    // A second channel of the same name without a handler: it only calls and does not take the
    // name from the host.
    MethodChannel app(messenger, "zuno.channel");

    struct Case {
        std::string method;
        MethodResult expected;
    };
    // The argument comes back inside the success value, and code, message and details of the error
    // arrive unchanged.
    const Case cases[] = {
        {"ok", MethodResult::success(EncodableMap{{"echo", "arg"}})},
        {"fail", MethodResult::error("E1", "went wrong", std::int32_t(7))},
        {"other", MethodResult::notImplemented()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(await(app.invokeMethod(c.method, "arg")), c.expected);
    }
}

TEST_F(MessengerTest, UnknownChannelAnswersNotImplemented)
{
    // A handler is registered under another name, so the call to "b" must fail by name and not
    // because the messenger is empty.
    MethodChannel handled(messenger, "a");
    handled.setMethodCallHandler([](const MethodCall &, MethodReply reply) { reply.success(true); });
    MethodChannel unknown(messenger, "b");
    EXPECT_TRUE(await(unknown.invokeMethod("x")).isNotImplemented());
}

TEST_F(MessengerTest, HandlerThatNeverAnswersGivesNotImplementedOnce)
{
    MethodChannel channel(messenger, "c");
    int calls = 0;
    // The reply object is let go without an answer. The caller must still be released, or it would
    // wait for ever.
    channel.setMethodCallHandler([&calls](const MethodCall &, MethodReply) { ++calls; });
    PendingResult pending;
    auto runner = collect(channel.invokeMethod("m"), &pending);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pending.completions > 0; }));
    // A span of time on purpose: a second completion must NOT come.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pending.completions, 1);
    EXPECT_TRUE(pending.result->isNotImplemented());
}

TEST_F(MessengerTest, OnlyTheFirstAnswerCounts)
{
    MethodChannel channel(messenger, "c");
    std::vector<bool> accepted;
    channel.setMethodCallHandler([&accepted](const MethodCall &, MethodReply reply) {
        // Copies share one answer: whichever is used first settles the call for both.
        MethodReply copy = reply;
        // The return value tells whether the answer was taken: true here, false for the three
        // attempts that follow, two of which go through the copy.
        accepted.push_back(reply.success(std::int32_t(1)));
        accepted.push_back(copy.success(std::int32_t(2)));
        accepted.push_back(reply.error("late"));
        accepted.push_back(copy.notImplemented());
    });
    PendingResult pending;
    auto runner = collect(channel.invokeMethod("m"), &pending);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pending.completions > 0; }));
    // A span of time on purpose: a second completion must NOT come.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(accepted, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(pending.completions, 1);
    // The value 1 shows that the later answers did not overwrite the first.
    EXPECT_EQ(*pending.result, MethodResult::success(std::int32_t(1)));
}

TEST_F(MessengerTest, DeliveryIsQueuedNeverReentrant)
{
    MethodChannel channel(messenger, "c");
    bool handlerRan = false;
    channel.setMethodCallHandler([&handlerRan](const MethodCall &, MethodReply reply) {
        handlerRan = true;
        reply.success(true); // answered at once, yet delivered through the event loop
    });
    PendingResult pending;
    // The task has run up to its suspension when this returns, so a handler called directly would
    // already have set the flag.
    auto runner = collect(channel.invokeMethod("m"), &pending);
    // The call has been started, but neither the handler nor the reply ran inside it.
    EXPECT_FALSE(handlerRan);
    EXPECT_EQ(pending.completions, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pending.completions > 0; }));
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(*pending.result, MethodResult::success(true));
}

TEST_F(MessengerTest, ReplyFromAnotherThreadArrivesOnTheCallersThread)
{
    MethodChannel channel(messenger, "c");
    // Kept outside the handler so that the test can join the thread after the reply has arrived.
    std::thread worker;
    channel.setMethodCallHandler([&worker](const MethodCall &call, MethodReply reply) {
        // The reply and the method name are copied into the thread, because the handler may return
        // before the thread runs and the call is only a reference.
        worker = std::thread([reply, method = call.method] { reply.success(method + " done"); });
    });
    const auto callerThread = std::this_thread::get_id();
    std::thread::id resumedOn;
    // The lambda has a name because a coroutine lambda keeps its captures in the lambda object,
    // which has to live until the coroutine ends.
    auto body = [&]() -> QCoro::Task<MethodResult> {
        auto result = co_await channel.invokeMethod("work");
        // Read after the co_await, so it names the thread that resumed the caller, not the one
        // that replied.
        resumedOn = std::this_thread::get_id();
        co_return result;
    };
    EXPECT_EQ(await(body()), MethodResult::success("work done"));
    EXPECT_EQ(resumedOn, callerThread);
    // A std::thread still joinable when destroyed ends the program.
    worker.join();
}

TEST_F(MessengerTest, HandlerThatRaisesAnswersAnError)
{
    MethodChannel channel(messenger, "c");
    // The exception must not leave the messenger: its text becomes the error message, under the
    // code "handler_error".
    channel.setMethodCallHandler([](const MethodCall &, MethodReply) { throw std::runtime_error("boom"); });
    const auto result = await(channel.invokeMethod("m"));
    ASSERT_TRUE(result.isError());
    EXPECT_EQ(result.errorCode(), "handler_error");
    EXPECT_EQ(result.errorMessage(), std::optional<std::string>("boom"));
}

TEST_F(MessengerTest, MalformedTrafficBecomesAnError)
{
    // A raw handler answering bytes that are no envelope.
    messenger.setMessageHandler("raw", [](const ByteBuffer &, BinaryReply reply) { reply.send({9, 9}); });
    MethodChannel raw(messenger, "raw");
    const auto reply = await(raw.invokeMethod("m"));
    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.errorCode(), "malformed_reply");

    // A raw sender whose bytes are no method call.
    MethodChannel handled(messenger, "h");
    bool called = false;
    handled.setMethodCallHandler([&called](const MethodCall &, MethodReply reply) {
        called = true;
        reply.success();
    });
    // The bytes are a 32-bit integer cut short, so they do not decode. send() works below the
    // method channel and returns raw bytes, which is why the envelope is decoded here.
    const auto answer = standard_method_codec::decodeEnvelope(await(messenger.send("h", {3, 1})));
    // A broken call is answered before it gets to the channel's handler.
    EXPECT_FALSE(called);
    ASSERT_TRUE(answer.isError());
    EXPECT_EQ(answer.errorCode(), "malformed_call");
}

TEST_F(MessengerTest, ReplacedChannelDoesNotRemoveItsSuccessor)
{
    // Held by pointer so that the test decides when each channel ends.
    auto first = std::make_unique<MethodChannel>(messenger, "zuno.channel");
    first->setMethodCallHandler([](const MethodCall &, MethodReply reply) { reply.success("first"); });
    EXPECT_TRUE(first->handlesCalls());
    auto second = std::make_unique<MethodChannel>(messenger, "zuno.channel");
    second->setMethodCallHandler([](const MethodCall &, MethodReply reply) { reply.success("second"); });
    EXPECT_FALSE(first->handlesCalls()) << "the name was taken over";
    EXPECT_TRUE(second->handlesCalls());
    // The first channel has lost the name by now, so its end must leave the second one's handler
    // in place, as the call below shows.
    first.reset();
    MethodChannel caller(messenger, "zuno.channel");
    EXPECT_FALSE(caller.handlesCalls());
    EXPECT_EQ(await(caller.invokeMethod("m")), MethodResult::success("second"));

    // This channel still holds the name, so its end does remove the handler.
    second.reset();
    EXPECT_FALSE(messenger.hasHandler("zuno.channel"));
    EXPECT_TRUE(await(caller.invokeMethod("m")).isNotImplemented());
}

TEST_F(MessengerTest, ConcurrentCallsEachGetTheirOwnReply)
{
    MethodChannel channel(messenger, "c");
    // Keeping the replies leaves both calls open at once, as a dropped reply would complete its
    // call.
    std::vector<MethodReply> held;
    std::vector<std::string> order;
    channel.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
        order.push_back(call.method);
        held.push_back(reply);
    });
    PendingResult a, b;
    auto ra = collect(channel.invokeMethod("a"), &a);
    auto rb = collect(channel.invokeMethod("b"), &b);
    ASSERT_TRUE(testsupport::waitUntil([&] { return held.size() == 2; }));
    // Calls reach the handler in the order they were made, so held[0] belongs to "a" and held[1]
    // to "b".
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    held[1].success("for b"); // answered out of order
    held[0].success("for a");
    // Both must finish before the results are read, since an unfinished call has an empty result.
    ASSERT_TRUE(testsupport::waitUntil([&] { return a.completions && b.completions; }));
    EXPECT_EQ(*a.result, MethodResult::success("for a"));
    EXPECT_EQ(*b.result, MethodResult::success("for b"));
}
