// The transport: where requests go, the three attempts, and what counts as a reply.
#include "core/request/http_get_config.h"
#include "core/request/promise.h"
#include "request_fixture.h"

using namespace requesttest;
using promise::Json;

namespace {

// PostsTheEnvelopeToTheServiceRoot compares the received body with the dump of a second call, so
// this must give the same text each time it is called.
Json probeEnvelope()
{
    return Json::parse(R"({"taskid":"123","printerid":"","funcname":"GetUseablePrinterList","params":{},"custom":{}})");
}

// The tests compare these texts with whole log messages, so spacing counts: two blanks follow the
// stars in the start line, one in the end line, and none in the count line, which also has a
// full-width comma.
const QString retryStart = QStringLiteral("*** tryRequest ***  meet exception,try time start");
const QString retryEnd = QStringLiteral("*** tryRequest *** meet exception,try time end");
// The number is zero-based: the first retry logs 0 and the second logs 1.
QString retryCount(int n) { return QStringLiteral("*** tryRequest ***meet exception，try count:%1").arg(n); }

} // namespace

// GoogleTest builds a new fixture object for each test, so simulator rules, records and the
// program folder start afresh. Within one test, a loop over cases has to clear them itself.
class TransportTest : public RequestTest {};

TEST_F(TransportTest, PortTextIsReadFromTheConfigFileAndTrimmed)
{
    struct Case {
        const char *name;
        // Without a value the file is absent, which is the case that yields the default port text.
        std::optional<QByteArray> content;
        QString expected;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "19999"},
        {"plain number", QByteArray("20001"), "20001"},
        {"number with a line end", QByteArray("20001\r\n"), "20001"},
        {"number among blanks", QByteArray("  20002 \n"), "20002"},
        {"not a number, kept for the client to refuse", QByteArray("port"), "port"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp or the case before has left a port file here; without the removal the "no file"
        // case would read that one.
        QFile::remove(programDir.file("config/port.config"));
        if (c.content)
            programDir.write("config/port.config", *c.content);
        EXPECT_EQ(testsupport::await(http_getConfig::readSeverPort()), c.expected);
    }
}

TEST_F(TransportTest, PostsTheEnvelopeToTheServiceRoot)
{
    const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
    ASSERT_TRUE(response.result);
    ASSERT_TRUE(response.data.has_value());
    // The fallback differs from 0, so a reply without a code fails here instead of looking like
    // success.
    EXPECT_EQ(response.data->value("code", -99999), 0);

    const auto requests = sim.requests();
    // This must stop the test on a mismatch, since the lines below index the first record.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/");
    EXPECT_EQ(requests[0].body, probeEnvelope().dump());
    EXPECT_EQ(HttpClient::instance().baseUrl().port(), sim.port());
    EXPECT_EQ(HttpClient::instance().baseUrl().host(), QStringLiteral("127.0.0.1"));
}

TEST_F(TransportTest, PortFileWithLineEndStillReachesTheService)
{
    programDir.write("config/port.config", QByteArray::number(sim.port()) + "\r\n");
    // The client keeps the port it has read, so it is reset after the file is rewritten to make
    // the next request read the new text.
    HttpClient::resetForTesting();
    const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
    EXPECT_TRUE(response.result);
    EXPECT_EQ(sim.requestCount(), 1u);
}

TEST_F(TransportTest, WithoutPortFileRequestsGoToPort19999)
{
    QFile::remove(programDir.file("config/port.config"));
    HttpClient::resetForTesting();
    // This test needs the real default port, not one picked by the simulator, so another program
    // on the machine can already hold it.
    zuno_sim::Simulator defaultPortService(zuno_sim::Options{"127.0.0.1", 19999});
    try {
        defaultPortService.start();
    } catch (const std::exception &e) {
        GTEST_SKIP() << "port 19999 is in use on this machine: " << e.what();
    }
    const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
    EXPECT_TRUE(response.result);
    EXPECT_EQ(defaultPortService.requestCount(), 1u);
    // The fixture's simulator is still running on its own port, so a zero count shows that the
    // missing file, not an earlier port, decided the target.
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(TransportTest, PortFileIsReadOnlyOnceUntilTheClientIsRebuilt)
{
    // The first request makes the client read the port. Only then does rewriting the file test
    // that the old port is kept.
    ASSERT_TRUE(testsupport::await(promise::tryRequest(probeEnvelope())).result);
    zuno_sim::Simulator other;
    programDir.write("config/port.config", QByteArray::number(other.start()));

    ASSERT_TRUE(testsupport::await(promise::tryRequest(probeEnvelope())).result);
    // Both requests landed on the first simulator although the file already names the other one.
    EXPECT_EQ(sim.requestCount(), 2u);
    EXPECT_EQ(other.requestCount(), 0u);

    HttpClient::resetForTesting(); // what the next start of the program does
    ASSERT_TRUE(testsupport::await(promise::tryRequest(probeEnvelope())).result);
    EXPECT_EQ(other.requestCount(), 1u);
}

TEST_F(TransportTest, UnusablePortTextFailsEveryAttemptWithoutRaising)
{
    // Besides plain words, the list holds numbers outside the port range (0, 70000, -5) and texts
    // a lenient parser would accept: "47510abc" by its leading digits, "+80" by its sign, "0x50"
    // as hexadecimal 80.
    for (const char *text : {"abc", "", "0", "70000", "20001 20002", "-5", "47510abc", "+80", "0x50"}) {
        SCOPED_TRACE(text);
        programDir.write("config/port.config", QByteArray(text));
        HttpClient::resetForTesting();
        const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
        EXPECT_FALSE(response.result);
        EXPECT_FALSE(response.data.has_value());
    }
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_TRUE(logText().contains(QStringLiteral("请求异常----------------------------------invalid port")));
}

TEST_F(TransportTest, StoppedServiceGetsThreeAttemptsAndLogsBothRetries)
{
    // The port file still names the port the simulator has just left, so the address is valid but
    // nobody answers there.
    sim.stop();
    const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
    EXPECT_FALSE(response.result);
    EXPECT_FALSE(response.data.has_value());

    QStringList retryLines;
    int failures = 0;
    for (const QString &m : logMessages()) {
        // Matching the shared prefix, not the three exact texts, also catches a retry line that is
        // not expected.
        if (m.startsWith(QStringLiteral("*** tryRequest ***")))
            retryLines.append(m);
        if (m.startsWith(QStringLiteral("请求异常----------------------------------")))
            ++failures;
    }
    // Three attempts have two gaps, so counts 0 and 1 appear; the third failure ends the call
    // without another retry block.
    EXPECT_EQ(retryLines, (QStringList{retryStart, retryCount(0), retryEnd, retryStart, retryCount(1), retryEnd}));
    EXPECT_EQ(failures, 3);
}

TEST_F(TransportTest, AttemptsStopAtTheFirstReply)
{
    struct Case {
        const char *name;
        int failing; // attempts the service answers with status 500 (-1: all)
        bool result;
        std::size_t requests;
    };
    const Case cases[] = {
        {"first attempt answered", 0, true, 1},
        {"first fails, second answered", 1, true, 2},
        {"two fail, third answered", 2, true, 3},
        {"all fail", -1, false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRules();
        sim.clearRecords();
        // Clearing the simulator does not empty the log file, so the case remembers its length and
        // later looks only at the messages added since.
        const qsizetype logBefore = logMessages().size();
        // With no failing attempts no rule is added, and the simulator gives its normal answer at
        // once.
        if (c.failing != 0) {
            zuno_sim::ScriptRule rule;
            rule.httpStatus = 500;
            rule.times = c.failing;
            sim.addRule(rule);
        }
        const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
        EXPECT_EQ(response.result, c.result);
        EXPECT_EQ(response.data.has_value(), c.result);
        EXPECT_EQ(sim.requestCount(), c.requests);
        const QStringList lines = logMessages().mid(logBefore);
        // A retry block stands between two attempts: three requests give two start lines, a single
        // request gives none.
        EXPECT_EQ(lines.count(retryStart), qsizetype(c.requests - 1));
        EXPECT_EQ(lines.count(retryEnd), qsizetype(c.requests - 1));
    }
}

TEST_F(TransportTest, ConnectionClosedWithoutReplyIsAFailedAttemptNeverSentAgainUnasked)
{
    struct Case {
        const char *name;
        int dropped; // -1: every attempt
        bool result;
        std::size_t requests;
    };
    const Case cases[] = {
        {"first connection closed, second answered", 1, true, 2},
        {"every connection closed", -1, false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRules();
        sim.clearRecords();
        zuno_sim::ScriptRule rule;
        rule.drop = true;
        rule.times = c.dropped;
        sim.addRule(rule);
        const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
        EXPECT_EQ(response.result, c.result);
        EXPECT_EQ(response.data.has_value(), c.result);
        // The second case reveals a hidden resend: with one dropped connection a silent repeat
        // would still total 2 requests, but with every connection dropped it would push the total
        // above 3.
        EXPECT_EQ(sim.requestCount(), c.requests);
    }
}

TEST_F(TransportTest, RefusedStatusesAndBodiesThatAreNoReplyObjectFailAfterThreeAttempts)
{
    struct Case {
        const char *name;
        std::optional<int> status;
        std::string body;
    };
    // The 401 and 500 cases carry a well-formed success body, so only the status can make them
    // fail. The cases named 200 leave the status unset, so there only the body can.
    const Case cases[] = {
        {"401 with a reply body", 401, R"({"code":0,"msg":"ok"})"},
        {"500 with a reply body", 500, R"({"code":0,"msg":"ok"})"},
        {"404", 404, ""},
        {"302 is not followed", 302, ""},
        {"200 with a body that is not JSON", std::nullopt, "not json"},
        {"200 with a JSON list", std::nullopt, "[1,2]"},
        {"200 with an empty body", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRules();
        sim.clearRecords();
        zuno_sim::ScriptRule rule;
        rule.httpStatus = c.status;
        rule.rawBody = c.body;
        // The rule sets no repeat count and has to cover all three attempts; a normal answer to a
        // later one would turn the result true.
        sim.addRule(rule);
        const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()));
        EXPECT_FALSE(response.result);
        EXPECT_FALSE(response.data.has_value());
        EXPECT_EQ(sim.requestCount(), 3u);
    }
}

TEST_F(TransportTest, SilentServiceTimesOutOnEveryAttempt)
{
    zuno_sim::ScriptRule rule;
    rule.delay = std::chrono::milliseconds(3000); // the time-out is scaled to 600 ms here
    sim.addRule(rule);
    // Three time-outs of 600 ms take about 1.8 s plus the shortened pauses, so the 20 s limit
    // leaves ample room.
    const HttpResponse response = testsupport::await(promise::tryRequest(probeEnvelope()), std::chrono::seconds(20));
    EXPECT_FALSE(response.result);
    EXPECT_FALSE(response.data.has_value());
    EXPECT_EQ(sim.requestCount(), 3u);
}

TEST_F(TransportTest, RequestsRunConcurrently)
{
    zuno_sim::ScriptRule rule;
    // Held requests stay unanswered until released, so five can be in flight together only if none
    // waits for another to finish.
    rule.hold = true;
    const int ruleId = sim.addRule(rule);

    std::vector<QCoro::Task<HttpResponse>> tasks;
    // A QCoro task starts running when the function is called, so all five requests are under way
    // before the first await.
    for (int i = 0; i < 5; ++i)
        tasks.push_back(promise::tryRequest(probeEnvelope()));
    EXPECT_TRUE(testsupport::waitUntil([&] { return sim.inFlight() == 5; }));
    // The release has to come before the awaits, because no task can finish while its reply is
    // held.
    sim.release(ruleId);
    for (auto &task : tasks)
        EXPECT_TRUE(testsupport::await(std::move(task)).result);
    EXPECT_EQ(sim.peakInFlight(), 5);
}
