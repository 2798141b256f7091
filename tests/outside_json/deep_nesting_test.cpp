// Each place that reads JSON from a file, the print service or the cloud, given a text nested
// 100,000 levels deep: the text is refused like any other bad input (logged, the usual
// fallback taken) and nothing walks it into a stack overflow.
#include "core/request/cloud/cloud_config.h"
#include "core/request/cloud/cloud_settings.h"
#include "core/request/http_client.h"
#include "core/request/promise.h"
#include "core/tool/config/data_converter.h"
#include "core/tool/config/sort_print_dll.h"
#include "core/tool/config/system_config.h"
#include "core/tool/files/asset_settings.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/readlanguage_config.h"
#include "system_setting/advanced_set/cloud_firmware.h"
#include "system_setting/basic_set/basic_set_file.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

const QString kReason = QStringLiteral("nested deeper than 256 levels");

// 100,000 levels of objects and arrays (about 500 KB).
QByteArray deepText()
{
    QByteArray text;
    for (int i = 0; i < 50000; ++i)
        text += R"({"a":[)";
    text += "1";
    for (int i = 0; i < 50000; ++i)
        text += "]}";
    return text;
}

// Answers every request on loopback with one HTTP reply of the given body.
class RawServer {
public:
    explicit RawServer(QByteArray body) : _body(std::move(body))
    {
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                    *received += socket->readAll();
                    const qsizetype head = received->indexOf("\r\n\r\n");
                    if (head < 0)
                        return;
                    const qsizetype length = received->mid(0, head).toLower().contains("content-length")
                                                 ? lengthOf(received->left(head))
                                                 : 0;
                    if (received->size() < head + 4 + length)
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(_body.size()) + "\r\n\r\n" + _body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return _server.serverPort(); }

private:
    static qsizetype lengthOf(const QByteArray &head)
    {
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                return line.mid(15).trimmed().toLongLong();
        return 0;
    }
    QTcpServer _server;
    QByteArray _body;
};

class DeepNesting : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        programDir.copyAssets();
        LogUtils::init();
        DataConverter::instance().resetForTesting();
        HttpClient::resetForTesting();
    }
    void TearDown() override
    {
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        HttpClient::resetForTesting();
    }
    QString logged() const
    {
        QFile file(LogUtils::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(DeepNesting, EveryReaderOfOutsideJsonRefusesItLikeAnyBadInput)
{
    const QByteArray deep = deepText();
    struct Case {
        const char *name;
        // Feeds the deep text in and answers whether the reader took its usual way out.
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"model configuration file",
         [&] {
             programDir.write("configAll/a_deep.dll", deep.toBase64());
             programDir.write("configAll/b_good.dll",
                              QByteArray(R"({"ModelList": [{"ModelName": "QL-203"}]})").toBase64());
             system_config::initSystemConfig();
             const Json &document = system_config::systemConfig();
             return document.at("ModelList").size() == 1 && system_config::hasModelEntry(document, "QL-203");
         }},
        {"print-service reply",
         [&] {
             RawServer server(deep);
             programDir.write("config/port.config", QByteArray::number(server.port()));
             const HttpResponse response =
                 testsupport::await(promise::tryRequest(Json{{"funcname", "PrinterList"}}), 30s);
             return !response.result && !response.data;
         }},
        {"cloud configuration list",
         [&] {
             RawServer server(deep);
             programDir.write(QStringLiteral("data/app_assets/assets/") + cloud_settings::settingsFile,
                              QByteArray(R"({"formalBaseAddress": "http://127.0.0.1:)") + QByteArray::number(server.port())
                                  + R"(", "testBaseAddress": "http://127.0.0.1:9"})");
             return testsupport::await(http_getConfig::readAllConfigFormWeb(), 30s).isEmpty();
         }},
        {"cloud firmware reply",
         [&] {
             try {
                 cloud_firmware_dialog::parseFirmwareDownloadUrlByMachineCode(Json(deep.toStdString()));
             } catch (const std::exception &e) {
                 LogUtils::d(QString::fromUtf8(e.what()));
                 return true;
             }
             return false;
         }},
        {"basic settings import",
         [&] {
             return std::holds_alternative<basic_set_file::Refusal>(basic_set_file::decode(deep, {"QL-203"}));
         }},
        {"language file",
         [&] {
             programDir.write("data/app_assets/assets/lang/ja-JP.json", deep);
             return !Localization::instance().setLocale("ja-JP");
         }},
        {"language request",
         [&] {
             programDir.write("languageConfig.txt", deep);
             return readlanguage_config::readCurrentLan() == "-100";
         }},
        {"shared configuration groups",
         [&] {
             programDir.write("config/commonConfig.ini", deep);
             return sortPrintDll::getCommonConfigName("QL-203").isEmpty();
         }},
        {"version file",
         [&] {
             programDir.write("data/app_assets/assets/VersionConfig.ini", deep);
             return sortPrintDll::getConfigByKey().isEmpty();
         }},
        {"asset setting",
         [&] {
             programDir.write("data/app_assets/assets/deep_settings.json", deep);
             return asset_settings::text("deep_settings.json", "formalBaseAddress").isEmpty();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = logged().size();
        EXPECT_TRUE(c.run());
        EXPECT_TRUE(logged().mid(before).contains(kReason)) << logged().mid(before).left(2000).toStdString();
    }
}

} // namespace
