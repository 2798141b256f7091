// The service-control and scale channels against fake native handlers on the messenger, and
// the service check the open, close and list operations make first.
#include "core/channel/scale_channel.h"
#include "core/request/promise.h"
#include "engine/codec/standard_method_codec.h"
#include "request_fixture.h"

#include <functional>

using namespace requesttest;
using promise::Json;
using promise::Reply;
using Strings = std::vector<std::string>;

namespace {

// Wraps each plain text key in an EncodableValue, because the map's keys are encodable values too.
// The pairs are appended in the order written, with no check for a repeated key.
engine::EncodableMap reading(std::initializer_list<std::pair<const char *, engine::EncodableValue>> members)
{
    engine::EncodableMap map;
    for (const auto &[key, value] : members)
        map.emplace_back(engine::EncodableValue(key), value);
    return map;
}

// What the native side gets back when it sends a call on a channel.
engine::MethodResult sendFromNative(engine::BinaryMessenger &messenger, const char *channel,
                                    const engine::MethodCall &call)
{
    // The call is encoded to bytes first, so the handler on the Dart-like side has to decode it
    // just as it would a real native message.
    const auto bytes = engine::standard_method_codec::encodeMethodCall(call);
    // The reply is an envelope holding either a result or an error. Callers tell the two apart
    // with isError().
    return engine::standard_method_codec::decodeEnvelope(
        testsupport::await(messenger.send(QString::fromLatin1(channel), bytes)));
}

} // namespace

// The messenger, host and sim used by these tests come from RequestTest. The messenger carries
// channel calls, host plays the native side of the service channel, and sim counts the HTTP
// requests, so a test can compare what reached each side.
class ChannelTest : public RequestTest {};

TEST_F(ChannelTest, ServiceStatusIsTrueOnlyForATrueAnswer)
{
    struct Case {
        const char *name;
        std::optional<engine::EncodableValue> answer; // none: nobody handles the channel
        bool expected;
    };
    // Only a real boolean true may count as running. The integer 1 and the text "true" are not
    // converted, and no answer at all reads as false instead of raising an exception that await
    // would pass on to the test.
    const Case cases[] = {
        {"running", engine::EncodableValue(true), true},
        {"stopped", engine::EncodableValue(false), false},
        {"an integer is no truth value", engine::EncodableValue(std::int32_t(1)), false},
        {"a text is no truth value", engine::EncodableValue("true"), false},
        {"an error answer", engine::EncodableValue("error"), false},
        {"no handler", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so the fake is destroyed at the end of each pass and the next
        // case starts with a new one or with none.
        std::optional<FakeServiceHost> fake;
        if (c.answer) {
            fake.emplace(messenger, nullptr);
            fake->running = {*c.answer};
        } else {
            // The empty handler takes the place of the one the channel had before.
            messenger.setMessageHandler(QString::fromLatin1(AiChannel::channelName), {});
        }
        EXPECT_EQ(testsupport::await(AiChannel::instance().getServiceStatus()), c.expected);
    }
}

TEST_F(ChannelTest, InstallAnswersTheHostsIntegerOrMinusOne)
{
    struct Case {
        const char *name;
        engine::EncodableValue answer;
        int expected;
    };
    // The standard codec has separate 32-bit and 64-bit integer forms, so both must be accepted. A
    // value of another type gives -1 even where it could be read as a number, such as true or "1".
    const Case cases[] = {
        {"host answers 1", engine::EncodableValue(std::int32_t(1)), 1},
        {"a 64-bit integer", engine::EncodableValue(std::int64_t(1)), 1},
        {"a truth value is no integer", engine::EncodableValue(true), -1},
        {"a text is no integer", engine::EncodableValue("1"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.installAnswer = c.answer;
        EXPECT_EQ(testsupport::await(AiChannel::instance().InstallService()), c.expected);
    }
    // Two of the four cases, the truth value and the text, end in -1, and each leaves one log
    // line. The two integer answers leave none.
    EXPECT_EQ(logText().count(QStringLiteral("reStart zuno service error:")), 2);
}

TEST_F(ChannelTest, InstallFailureIsLoggedOnce)
{
    // A second channel object under the same name puts its handler in front of the fixture's host,
    // so the install call gets an error envelope.
    engine::MethodChannel failing(messenger, QString::fromLatin1(AiChannel::channelName));
    failing.setMethodCallHandler(
        [](const engine::MethodCall &, engine::MethodReply reply) { reply.error("scm", "access denied"); });
    EXPECT_EQ(testsupport::await(AiChannel::instance().InstallService()), -1);
    const QStringList lines = logMessages().filter(QStringLiteral("reStart zuno service error:"));
    // ASSERT stops the test here if the line is absent, because lines[0] below would then be out
    // of range.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("access denied")));

    messenger.setMessageHandler(QString::fromLatin1(AiChannel::channelName), {});
    EXPECT_EQ(testsupport::await(AiChannel::instance().InstallService()), -1);
}

TEST_F(ChannelTest, ServiceCheckInstallsWhenNotRunningAndAsksAgain)
{
    struct Case {
        const char *name;
        // The answers are used up in order, one for each IsServiceRunning. With {false, true} the
        // first answer leads to the install and the second becomes the result.
        std::deque<engine::EncodableValue> running;
        Strings calls;
        bool expected;
    };
    const Case cases[] = {
        {"running", {true}, {"IsServiceRunning"}, true},
        {"started by the install", {false, true}, {"IsServiceRunning", "InstallService", "IsServiceRunning"}, true},
        {"install did not help", {false, false}, {"IsServiceRunning", "InstallService", "IsServiceRunning"}, false},
        {"status cannot be read", {"error"}, {"IsServiceRunning", "InstallService", "IsServiceRunning"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The host is shared by all cases, so calls recorded by the previous one would otherwise
        // show up in the comparison.
        host.calls.clear();
        host.running = c.running;
        EXPECT_EQ(testsupport::await(promise::_ensureZunoServiceRunning()), c.expected);
        EXPECT_EQ(host.methods(), c.calls);
    }
    // Three of the four cases go on to install. A second false adds no further line, because the
    // install is tried once per check.
    EXPECT_EQ(countLines(QStringLiteral("*** _ensureZunoServiceRunning *** ZUNO service not running, try InstallService")), 3);
}

TEST_F(ChannelTest, OpenCloseAndListsCheckTheServiceBeforeSendingAndSendAnyway)
{
    struct Case {
        const char *name;
        // A function and not a task: QCoro tasks start running when they are created, so the table
        // would send its requests before the records are cleared and the host is prepared.
        std::function<QCoro::Task<Reply>()> call;
        bool checks;
    };
    const Case cases[] = {
        {"open", [] { return promise::printerOpen(Json::parse(R"({"interface":0,"sn":"S"})")); }, true},
        {"close", [] { return promise::printerClose("p"); }, true},
        {"printer list", [] { return promise::getPrinterList("usb"); }, true},
        {"usable list", [] { return promise::getUsablePrinterList(); }, true},
        {"delay", [] { return promise::setDelayTime("p"); }, false},
        {"write", [] { return promise::getWriteData("p", "00"); }, false},
        {"value key", [] { return promise::getResponseData("p", "00", 0, 1); }, false},
        {"progress", [] { return promise::getProcess("p"); }, false},
        {"broadcast send", [] { return promise::broadcastSend("00", 10); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRecords();
        host.calls.clear();
        host.running = {false, false}; // the service never comes up
        testsupport::await(c.call());
        EXPECT_GE(sim.requestCount(), 1u) << "the request goes out whatever the check gave";
        if (c.checks) {
            EXPECT_EQ(host.methods(), (Strings{"IsServiceRunning", "InstallService", "IsServiceRunning"}));
            // Each of the three channel calls must have arrived while the request count was still
            // zero, so the whole check ends before the first request leaves.
            for (const auto &call : host.calls)
                EXPECT_EQ(call.requestsBefore, 0u) << call.method << " came after a request";
        } else {
            EXPECT_TRUE(host.calls.empty());
        }
    }
}

// Unlike InstallService, which turns a failure into -1, the scale calls let the ChannelError reach
// the caller.
TEST_F(ChannelTest, ScaleCallsFailWithoutANativeHandler)
{
    ScaleChannel &scale = ScaleChannel::instance();
    EXPECT_THROW(testsupport::await(scale.zero()), ChannelError);
    EXPECT_THROW(testsupport::await(scale.tare()), ChannelError);
    EXPECT_THROW(testsupport::await(scale.exitTare()), ChannelError);
    // EXPECT_THROW cannot look at the message, so the call is made again. A call that does not
    // throw would pass through this block unnoticed, but the first check above already covers
    // that.
    try {
        testsupport::await(scale.zero());
    } catch (const ChannelError &e) {
        EXPECT_NE(std::string(e.what()).find("No implementation found for method zero"), std::string::npos) << e.what();
    }
}

TEST_F(ChannelTest, ReadingsReachEveryListenerOnce)
{
    ScaleChannel &scale = ScaleChannel::instance();
    QObject first, second;
    std::vector<WeightInfo> heardFirst, heardSecond;
    scale.weightStream().listen(&first, [&](const WeightInfo &w) { heardFirst.push_back(w); });
    scale.weightStream().listen(&second, [&](const WeightInfo &w) { heardSecond.push_back(w); });

    const engine::MethodResult answer = sendFromNative(
        messenger, ScaleChannel::channelName,
        {"weightChangedCallback", reading({{"mode", "Tare"}, {"status", "stable"}, {"zero", false}, {"unit", "kg"},
                                           {"netWeight", "1.250"}, {"grossWeight", "abc"}})});
    EXPECT_TRUE(answer.isError()) << "a reading has no result for the native side";
    // The listeners are called from the event loop, so the answer to the native side can come
    // before either has heard the reading.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !heardFirst.empty() && !heardSecond.empty(); }));

    // The weights arrive as text: "1.250" becomes 1.25, and "abc", which is no number, becomes 0
    // without the reading being dropped.
    const WeightInfo expected{"Tare", "kg", 1.25, 0};
    // Comparing the whole vector also checks the count, so a reading delivered twice would fail.
    EXPECT_EQ(heardFirst, std::vector<WeightInfo>{expected});
    EXPECT_EQ(heardSecond, std::vector<WeightInfo>{expected});
    EXPECT_TRUE(heardFirst.front().isTareMode());
}

TEST_F(ChannelTest, MalformedReadingsEmitNothing)
{
    ScaleChannel &scale = ScaleChannel::instance();
    QObject listener;
    int heard = 0;
    scale.weightStream().listen(&listener, [&](const WeightInfo &) { ++heard; });

    const std::pair<const char *, engine::EncodableValue> cases[] = {
        {"zero given as text", reading({{"mode", "Net"}, {"status", "s"}, {"zero", "false"}, {"unit", "kg"}})},
        {"unit missing", reading({{"mode", "Net"}, {"status", "s"}, {"zero", true}})},
        {"mode a number", reading({{"mode", std::int32_t(1)}, {"status", "s"}, {"zero", true}, {"unit", "kg"}})},
        {"no object", engine::EncodableValue("1.0")},
    };
    for (const auto &[name, arguments] : cases) {
        SCOPED_TRACE(name);
        // A valid reading is answered with an error as well, so this does not show that the
        // reading was refused. The heard counter does.
        EXPECT_TRUE(sendFromNative(messenger, ScaleChannel::channelName, {"weightChangedCallback", arguments}).isError());
    }
    EXPECT_TRUE(sendFromNative(messenger, ScaleChannel::channelName, {"somethingElse", {}}).isError())
        << "another incoming method is answered with an error";
    // Without running the event loop, the counter would stay at 0 even if a reading had been
    // emitted.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(heard, 0);
}
