// Sending PEM texts to a printer through the simulated print service.
#include "core/tool/files/certificate.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include "core/request/http_client.h"
#include "core/request/promise.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <zuno_sim/codes.h>
#include <zuno_sim/simulator.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7\n"
                                    "-----END PRIVATE KEY-----");
const QString kCert = QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIDazCCAlOgAwIBAgIUQuorvaneTestCertificate\n"
                                     "-----END CERTIFICATE-----");

class CertificateTransferTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        timing::setScale(0.01);
        programDir.write("config/port.config", QByteArray::number(sim.start()));
        HttpClient::resetForTesting();
        LogUtils::init();
        zuno_sim::DeviceSpec printer;
        printer.id = "wifi-printer";
        printer.sn = "SN-WIFI-1";
        printer.model = "QV-80";
        sim.addDevice(printer);
        const promise::Reply opened = testsupport::await(
            promise::printerOpen(nlohmann::ordered_json::parse(R"({"interface":0,"sn":"SN-WIFI-1"})")));
        ASSERT_TRUE(opened.has_value());
        ASSERT_EQ((*opened)["code"], 0);
        printerId = QString::fromStdString((*opened)["printerid"].get<std::string>());
    }

    void TearDown() override
    {
        HttpClient::resetForTesting();
        timing::setScale(1.0);
    }

    std::string stored(const std::string &name) const
    {
        const auto bytes = sim.value("wifi-printer", name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    zuno_sim::Simulator sim;
    QString printerId;
};

TEST_F(CertificateTransferTest, EachCertificateReachesItsPlaceOnThePrinter)
{
    struct Case {
        const char *command;
        QString pem;
    };
    const QList<Case> cases{{"wifi_client_cert", kCert}, {"wifi_client_key", kKey}, {"wifi_root_ca", kCert}};
    for (const Case &c : cases) {
        const auto reply = testsupport::await(certificate::writeCertificateFileData(printerId, c.command, c.pem));
        ASSERT_TRUE(reply.has_value()) << c.command;
        EXPECT_EQ((*reply)["code"], 0) << c.command;
        EXPECT_EQ(stored(c.command), c.pem.toStdString()) << c.command;
    }
    const std::vector<std::string> expected{"wifi_client_cert", "wifi_client_key", "wifi_root_ca"};
    EXPECT_EQ(sim.actions("wifi-printer"), expected);

    // The do command goes first with "WriteData", the text then with "WriteAndReadDataExist".
    const auto writes = sim.requests("WriteData");
    const auto sends = sim.requests("WriteAndReadDataExist");
    ASSERT_EQ(writes.size(), 3u);
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_LT(writes[0].seq, sends[0].seq);
    EXPECT_LT(sends[0].seq, writes[1].seq);
}

TEST_F(CertificateTransferTest, TextThatIsNoPemBlockIsRefusedByThePrinter)
{
    const auto reply = testsupport::await(certificate::writeCertificateFileData(printerId, "wifi_root_ca", "not a certificate"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["code"], zuno_sim::code::fileDataError);
    EXPECT_EQ(stored("wifi_root_ca"), "");
}

TEST_F(CertificateTransferTest, KeyTextNeverReachesTheConsoleOrTheLog)
{
    testing::internal::CaptureStdout();
    const auto reply = testsupport::await(certificate::writeCertificateFileData(printerId, "wifi_client_key", kKey));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["code"], 0);
    const std::string keyLine = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7";
    const std::string keyHex = promise::strToHexStr(QString::fromStdString(keyLine), "utf-8").toStdString();
    EXPECT_EQ(printed.find(keyLine), std::string::npos);
    EXPECT_EQ(printed.find(keyHex.substr(0, 60)), std::string::npos);
    EXPECT_NE(printed.find("-----------下发证书数据 end---------------"), std::string::npos);
    QFile log(LogUtils::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string logged = log.readAll().toStdString();
    EXPECT_EQ(logged.find(keyLine), std::string::npos);
    EXPECT_EQ(logged.find(keyHex.substr(0, 60)), std::string::npos);
}

TEST_F(CertificateTransferTest, NoReplyWhenThePrintServiceIsGone)
{
    sim.stop();
    const auto reply = testsupport::await(certificate::writeCertificateFileData(printerId, "wifi_client_cert", kCert));
    EXPECT_FALSE(reply.has_value());
}

} // namespace
