// The cloud configuration list and the cloud addresses, against the fake cloud service over
// real HTTP (and HTTPS with a certificate made by openssl here).
#include "core/request/cloud/cloud_config.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include "core/tool/app_paths.h"
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"

#include <zuno_sim/fake_cloud.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using http_getConfig::CloudConfigEntry;
using namespace std::chrono_literals;

constexpr const char *kListPath = "/api/annex.ostrand/ostrandDllList";

class CloudTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        // The program folder is a sub-folder, so the marker file's folder is this test's own.
        AppPaths::setProgramDir(programDir.file("program"));
        QDir().mkpath(programDir.file("program"));
        AppPaths::setAppSupportDir(programDir.file("appdata"));
        copyAssetsInto("program");
        AppPreferences::init();
        Localization::instance().setLocale("en-US");
        LogUtils::init();
        ToastService::clearRecord();
        http_getConfig::setServerConfigType(1);
    }
    void TearDown() override
    {
        timing::setScale(1.0);
        http_getConfig::setServerConfigType(1);
    }

    void copyAssetsInto(const QString &folder)
    {
        const QString target = programDir.file(folder + "/data/app_assets/assets/lang");
        QDir().mkpath(target);
        const QDir lang(testsupport::TempProgramDir::sourceDir() + "/assets/lang");
        for (const QString &name : lang.entryList({"*.json"}, QDir::Files))
            QFile::copy(lang.filePath(name), target + "/" + name);
    }

    void writeSettings(const QString &formal, const QString &test, const QString &trusted = {})
    {
        QJsonObject settings{{"formalBaseAddress", formal}, {"testBaseAddress", test}, {"trustedCertificates", trusted}};
        programDir.write("program/data/app_assets/assets/cloud_service.json", QJsonDocument(settings).toJson());
    }

    void startCloud(zuno_sim::CloudOptions options = {})
    {
        cloud = std::make_unique<zuno_sim::FakeCloud>(std::move(options));
        cloud->start();
        writeSettings(QString::fromStdString(cloud->baseUrl()), "http://127.0.0.1:9");
    }

    QString logged() const
    {
        QFile f(LogUtils::logFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    template <typename T>
    static T await(QCoro::Task<T> task) { return testsupport::await(std::move(task), 20s); }

    std::unique_ptr<zuno_sim::FakeCloud> cloud;
};

TEST_F(CloudTest, ListRequestCarriesTheEmptyModelTheEditionAndTheLanguageHeader)
{
    startCloud();
    cloud->addConfig("QV-58", "https://files.example/qv58.dll");
    cloud->addConfig("QV-80", "https://files.example/qv80.dll");

    const QList<CloudConfigEntry> list = await(http_getConfig::readAllConfigFormWeb());
    EXPECT_EQ(list, (QList<CloudConfigEntry>{{"QV-58", "https://files.example/qv58.dll"},
                                             {"QV-80", "https://files.example/qv80.dll"}}));

    const auto requests = cloud->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kListPath);
    EXPECT_EQ(requests[0].body, R"({"qz_name":"","config_type":1})");
    ASSERT_TRUE(requests[0].header("content-type").has_value());
    EXPECT_NE(requests[0].header("content-type")->find("application/json"), std::string::npos);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_TRUE(logged().contains("current is formal mode"));
}

TEST_F(CloudTest, LanguageHeaderGoesOutWithTheEmptyText)
{
    // The fake cloud's HTTP server drops headers without a value, so this one request is read
    // off the wire: a socket that records the request and answers an empty list.
    QTcpServer wire;
    ASSERT_TRUE(wire.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&wire, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = wire.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&received, socket] {
            received += socket->readAll();
            if (received.contains("\r\n\r\n") && received.endsWith("}")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 29\r\n"
                              "Connection: close\r\n\r\n{\"code\":1,\"data\":{\"list\":[]}}");
                socket->disconnectFromHost();
            }
        });
    });
    writeSettings(QString("http://127.0.0.1:%1").arg(wire.serverPort()), "http://127.0.0.1:9");
    EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty());
    const QList<QByteArray> lines = received.left(received.indexOf("\r\n\r\n")).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QByteArray("POST ") + kListPath + " HTTP/1.1")) << received.toStdString();
    QStringList language;
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("language:"))
            language << QString::fromLatin1(line.mid(9)).trimmed();
    }
    EXPECT_EQ(language, QStringList{""}) << received.toStdString();
    EXPECT_TRUE(received.endsWith(R"({"qz_name":"","config_type":1})")) << received.toStdString();
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

TEST_F(CloudTest, OrvelEditionAsksForItsOwnConfigurationType)
{
    startCloud();
    http_getConfig::setServerConfigType(2);
    await(http_getConfig::readAllConfigFormWeb());
    ASSERT_EQ(cloud->requests().size(), 1u);
    EXPECT_EQ(cloud->requests()[0].body, R"({"qz_name":"","config_type":2})");
}

TEST_F(CloudTest, ModelLookUpIgnoresCaseAndTakesTheFirstEntry)
{
    startCloud();
    cloud->setConfigList(nlohmann::json::array({
        {{"qz_name", "abc"}, {"dll_url", "https://files.example/abc-1.dll"}},
        {{"qz_name", "ABC"}, {"dll_url", "https://files.example/abc-2.dll"}},
        {{"qz_name", "Other"}, {"dll_url", "https://files.example/other.dll"}},
        {{"qz_name", "NoUrl"}},
    }));
    struct Case {
        const char *model;
        const char *href;
        const char *logLine;
    };
    const QList<Case> cases{
        {"Abc", "https://files.example/abc-1.dll", "there is more then one Abc at http Server"},
        {"OTHER", "https://files.example/other.dll", "there is only one OTHER at http Server"},
        {"missing", "", "there is no missing at http Server"},
        {"nourl", "", "there is only one nourl at http Server"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(await(http_getConfig::getConfigHrefByMachineType(c.model)), QString(c.href)) << c.model;
        EXPECT_TRUE(logged().contains(c.logLine)) << c.logLine;
        EXPECT_EQ(await(http_getConfig::checkServerContainsSpecifiedMachine(c.model)), *c.href != 0) << c.model;
        EXPECT_TRUE(logged().contains(QString("check %1 at server").arg(c.model)));
    }
}

TEST_F(CloudTest, ServerErrorGivesAnEmptyListAndAToast)
{
    startCloud();
    cloud->addConfig("QV-58", "https://files.example/qv58.dll");
    cloud->addRule({.status = 500, .body = "internal trouble"});
    EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("writeFail")});
    EXPECT_TRUE(logged().contains("get all Dll List Cause err [500]:internal trouble"));
    EXPECT_FALSE(await(http_getConfig::checkServerContainsSpecifiedMachine("QV-58")));
}

TEST_F(CloudTest, RepliesThatAreNotTheExpectedJsonGiveAnEmptyList)
{
    startCloud();
    const QList<const char *> bodies{
        "<html>maintenance</html>",
        "",
        R"({"code":1,"msg":"success"})",
        R"({"code":1,"data":{"list":{"qz_name":"QV-58"}}})",
        R"({"code":1,"data":"list"})",
        R"([{"qz_name":"QV-58"}])",
        R"({"code":1,"data":{"list":[{"qz_name":"QV-58","dll_url":)",
    };
    for (const char *body : bodies) {
        cloud->clearRules();
        cloud->addRule({.status = 200, .body = body});
        EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty()) << body;
        EXPECT_FALSE(await(http_getConfig::checkServerContainsSpecifiedMachine("QV-58"))) << body;
    }
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_TRUE(logged().contains("get all dll fail"));
}

TEST_F(CloudTest, EntriesWithoutATextModelNameAreLeftOut)
{
    startCloud();
    cloud->addRule({.status = 200,
                    .body = R"({"code":1,"data":{"list":[{"qz_name":7,"dll_url":"a"},"text",{"dll_url":"b"},)"
                            R"({"qz_name":"QV-80","dll_url":"https://files.example/qv80.dll"}]}})"});
    EXPECT_EQ(await(http_getConfig::readAllConfigFormWeb()),
              (QList<CloudConfigEntry>{{"QV-80", "https://files.example/qv80.dll"}}));
}

TEST_F(CloudTest, SlowReplyIsAReceiveTimeOut)
{
    startCloud();
    cloud->addConfig("QV-58", "https://files.example/qv58.dll");
    timing::setScale(0.1); // receive time-out 300 ms
    cloud->addRule({.times = 1, .delay = 2000ms, .status = std::nullopt, .body = std::nullopt});
    EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty());
    EXPECT_TRUE(logged().contains("receive time out"));
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

TEST_F(CloudTest, TheReceiveTimeOutNeverComesEarly)
{
    startCloud();
    cloud->addConfig("QV-58", "https://files.example/qv58.dll");
    timing::setScale(0.1); // receive time-out 300 ms
    cloud->addRule({.times = 3, .delay = 2000ms, .status = std::nullopt, .body = std::nullopt});
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty());
        EXPECT_GE(clock.nsecsElapsed(), std::chrono::nanoseconds(timing::scaled(3000ms)).count());
    }
    EXPECT_TRUE(logged().contains("receive time out"));
}

TEST_F(CloudTest, ServerThatNeverReadsTheRequestIsATimeOut)
{
    // Accepts the connection and then stays silent.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    writeSettings(QString("http://127.0.0.1:%1").arg(silent.serverPort()), "http://127.0.0.1:9");
    timing::setScale(0.1);
    EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty());
    EXPECT_TRUE(logged().contains("get all dll fail"));
    EXPECT_TRUE(logged().contains("connect time out") || logged().contains("receive time out"));
}

TEST_F(CloudTest, UnreachableCloudGivesAnEmptyList)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    writeSettings(QString("http://127.0.0.1:%1").arg(port), "http://127.0.0.1:9");
    EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty());
    EXPECT_TRUE(logged().contains("get all dll fail"));
    EXPECT_TRUE(logged().contains("unknown err ,response  statusCode is")) << logged().toStdString();
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

TEST_F(CloudTest, MarkerFileChoosesTheTestServerOnlyWhenItHoldsExactlyTheMarker)
{
    writeSettings("https://update.formal.example", "https://update.test.example:8443");
    struct Case {
        const char *what;
        std::optional<QByteArray> content; // no value: no test.ini
        bool testMode;
    };
    const QList<Case> cases{
        {"no file", std::nullopt, false},
        {"marker", QByteArray("cTJrOHZwNnM="), true},
        {"marker and a line end", QByteArray("cTJrOHZwNnM=\n"), false},
        {"marker and CR LF", QByteArray("cTJrOHZwNnM=\r\n"), false},
        {"blank before the marker", QByteArray(" cTJrOHZwNnM="), false},
        {"other text", QByteArray("test"), false},
        {"empty file", QByteArray(""), false},
    };
    for (const Case &c : cases) {
        QFile::remove(programDir.file("test.ini"));
        if (c.content)
            programDir.write("test.ini", *c.content);
        EXPECT_EQ(await(http_getConfig::checkIsTest()), c.testMode) << c.what;
        const QString base = c.testMode ? "https://update.test.example:8443" : "https://update.formal.example";
        EXPECT_EQ(await(http_getConfig::printerFirmwareServerAddressByMachineType()),
                  base + "/api/annex.product/firmwareList")
            << c.what;
        EXPECT_EQ(await(http_getConfig::printerFirmwareServerAddressByMachineCode()),
                  base + "/api/upgrade.download/revDownload")
            << c.what;
    }
    EXPECT_TRUE(logged().contains("check test modecheck test mode without file"));
    EXPECT_TRUE(logged().contains("current is test mode"));
    EXPECT_FALSE(logged().contains("cTJrOHZwNnM="));
}

TEST_F(CloudTest, TestModeSendsTheListRequestToTheTestServer)
{
    startCloud();
    cloud->addConfig("QV-58", "https://files.example/qv58.dll");
    // Formal address unreachable, the test server is the fake cloud.
    writeSettings("http://127.0.0.1:9", QString::fromStdString(cloud->baseUrl()));
    programDir.write("test.ini", "cTJrOHZwNnM=");
    EXPECT_EQ(await(http_getConfig::getConfigHrefByMachineType("qv-58")), "https://files.example/qv58.dll");
    EXPECT_EQ(cloud->requests().size(), 1u);
}

// HTTPS with a certificate authority made here: trusted only when the settings name it.
class CloudTlsTest : public CloudTest {
protected:
    static bool openssl(const QStringList &args, QString *error)
    {
        QProcess p;
        p.start("openssl", args);
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        *error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }

    void makeCertificates()
    {
        const QString d = programDir.file("tls");
        QDir().mkpath(d);
        programDir.write("tls/san.cnf", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        QString error;
        ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out",
                             d + "/ca.crt", "-subj", "/CN=Quorvane Cloud Test CA", "-days", "2"},
                            &error))
            << error.toStdString();
        ASSERT_TRUE(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/server.key", "-out",
                             d + "/server.csr", "-subj", "/CN=127.0.0.1"},
                            &error))
            << error.toStdString();
        ASSERT_TRUE(openssl({"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.crt", "-CAkey", d + "/ca.key",
                             "-CAcreateserial", "-out", d + "/server.crt", "-days", "2", "-extfile", d + "/san.cnf"},
                            &error))
            << error.toStdString();
    }

    // A cloud on HTTPS with the server's pair of makeCertificates().
    zuno_sim::CloudOptions tlsOptions() const
    {
        zuno_sim::CloudOptions options;
        options.certFile = programDir.file("tls/server.crt").toStdString();
        options.keyFile = programDir.file("tls/server.key").toStdString();
        return options;
    }
    void startTlsCloud()
    {
        makeCertificates();
        if (!HasFatalFailure())
            startCloud(tlsOptions());
    }
};

// A link to a server that passes nothing on for a while after a connection comes in, as a slow
// network holds up the connection's set-up (the TLS handshake), then relays both ways.
class SlowLink : public QObject {
public:
    SlowLink(quint16 upstreamPort, std::chrono::milliseconds hold) : _upstreamPort(upstreamPort), _hold(hold)
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = _server.nextPendingConnection())
                relay(client);
        });
    }
    quint16 port() const { return _server.serverPort(); }

private:
    void relay(QTcpSocket *client)
    {
        auto *upstream = new QTcpSocket(client);
        QTimer::singleShot(_hold, client, [this, client, upstream] {
            connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
            connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
                if (upstream->state() == QAbstractSocket::ConnectedState)
                    upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            upstream->connectToHost(QHostAddress::LocalHost, _upstreamPort);
        });
    }
    QTcpServer _server;
    quint16 _upstreamPort;
    std::chrono::milliseconds _hold;
};

TEST_F(CloudTlsTest, SlowConnectionSetUpDoesNotCountAgainstTheSendTimeOut)
{
    startTlsCloud();
    if (HasFatalFailure())
        return;
    cloud->addConfig("QV-58", "https://files.example/qv58.dll");
    const QUrl direct(QString::fromStdString(cloud->baseUrl()));
    // Send time-out 200 ms, receive time-out 300 ms; the handshake is held up for 1 s.
    timing::setScale(0.1);
    SlowLink link(quint16(direct.port()), 1000ms);
    writeSettings(QString("https://127.0.0.1:%1").arg(link.port()), "http://127.0.0.1:9", "../tls/ca.crt");
    EXPECT_EQ(await(http_getConfig::readAllConfigFormWeb()),
              (QList<CloudConfigEntry>{{"QV-58", "https://files.example/qv58.dll"}}))
        << logged().toStdString();
    EXPECT_FALSE(logged().contains("get all dll fail"));
}

TEST_F(CloudTlsTest, ListComesOverHttpsFromAServerTheClientTrusts)
{
    startTlsCloud();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(cloud->https());
    cloud->addConfig("QV-58", "https://files.example/qv58.dll");
    const QString base = QString::fromStdString(cloud->baseUrl());
    ASSERT_TRUE(base.startsWith("https://"));

    // Trusted through the settings (a path relative to the program folder).
    writeSettings(base, "http://127.0.0.1:9", "../tls/ca.crt");
    EXPECT_EQ(await(http_getConfig::readAllConfigFormWeb()),
              (QList<CloudConfigEntry>{{"QV-58", "https://files.example/qv58.dll"}}));
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_EQ(cloud->requests().size(), 1u);

    // Not trusted (a second server with the same certificate): refused, nothing read.
    zuno_sim::FakeCloud untrusted(tlsOptions());
    untrusted.start();
    untrusted.addConfig("QV-58", "https://files.example/qv58.dll");
    writeSettings(QString::fromStdString(untrusted.baseUrl()), "http://127.0.0.1:9");
    EXPECT_TRUE(await(http_getConfig::readAllConfigFormWeb()).isEmpty());
    EXPECT_TRUE(logged().contains("get all dll fail"));
    EXPECT_TRUE(untrusted.requests().empty());
}

} // namespace
