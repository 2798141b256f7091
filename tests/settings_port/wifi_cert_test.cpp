// The Wi-Fi enterprise certificate page against the simulated print service: PKCS#12 files
// split by the real openssl program, PEM files sent to every printer of the batch, server
// settings written as keys.
#include "system_setting/wifi_cert/wifi_secret_certificate.h"

#include "core/tool/files/certificate.h"
#include "core/tool/files/file.h"
#include "core/tool/files/openssl.h"
#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/input_widget.h"

#include "fake_file_dialogs.h"
#include "pkcs12_files.h"
#include "form/form_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QTemporaryDir>

#include "core/tool/error_code.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Json = nlohmann::ordered_json;
using PathField = WifiSecretCertificate::PathField;

const QString kPassword = QStringLiteral("s3cret p4ss!");

using testsupport::pemBlock;

// The PKCS#12 material of these tests, made once.
testsupport::Pkcs12Files &pkcs12Files()
{
    return testsupport::Pkcs12Files::get(kPassword);
}

class WifiCertTest : public formtest::FormDeviceTest {
protected:
    void SetUp() override
    {
        FormDeviceTest::SetUp();
        ASSERT_TRUE(pkcs12Files().error.isEmpty()) << pkcs12Files().error.toStdString();
        // The start-up step that puts the certificate tool folder in place.
        ASSERT_TRUE(testsupport::await(openssl::archiveOpenssl()));
        dialogs = std::make_shared<testsupport::FakeFileDialogs>();
        file::setFileDialogs(dialogs);
        connectAll({device("a", 1), device("b", 2)});
        ToastService::clearRecord();
    }
    void TearDown() override
    {
        page.reset();
        file::setFileDialogs(nullptr);
        FormDeviceTest::TearDown();
    }

    WifiSecretCertificate &open(int mode, std::optional<Json> source = std::nullopt)
    {
        page = std::make_unique<WifiSecretCertificate>(mode, std::move(source), [this] { ++closes; });
        return *page;
    }
    std::string stored(const std::string &simId, const std::string &name) const
    {
        const auto bytes = sim.value(simId, name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("none");
    }
    static QString tr(const char *key) { return translate(QString::fromLatin1(key)); }
    static bool splitFilesGone()
    {
        for (const QString &path : certificate::subFilePaths())
            if (QFile::exists(path))
                return false;
        return true;
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(scratch.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    std::shared_ptr<testsupport::FakeFileDialogs> dialogs;
    std::unique_ptr<WifiSecretCertificate> page;
    QTemporaryDir scratch;
    int closes = 0;
};

TEST_F(WifiCertTest, BatchDownloadSendsEachPartToEveryPrinterAndDeletesTheSplitFiles)
{
    const testsupport::Pkcs12Files &files = pkcs12Files();
    auto &p = open(1);
    p.setPath(PathField::certificate, files.file("good.p12"));
    p.setCertificatePassword(kPassword);
    testsupport::await(p.onBatchDownload(), std::chrono::seconds(60));

    const QString key = pemBlock(files.file("client.key"), "PRIVATE KEY");
    const QString cert = pemBlock(files.file("client.crt"), "CERTIFICATE");
    const QString ca = pemBlock(files.file("ca.crt"), "CERTIFICATE");
    ASSERT_FALSE(key.isEmpty());
    for (const std::string simId : {"a", "b"}) {
        EXPECT_EQ(stored(simId, "wifi_client_cert"), cert.toStdString()) << simId;
        EXPECT_EQ(stored(simId, "wifi_client_key"), key.toStdString()) << simId;
        EXPECT_EQ(stored(simId, "wifi_root_ca"), ca.toStdString()) << simId;
        const std::vector<std::string> order{"wifi_client_cert", "wifi_client_key", "wifi_root_ca"};
        EXPECT_EQ(sim.actions(simId), order) << simId;
    }
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("writeSuccess")});
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_FALSE(p.state().busy);
    EXPECT_TRUE(splitFilesGone());
    // The PEM panel names the converted files (which are gone now).
    EXPECT_EQ(p.state().clientKeyPath, certificate::subFilePaths().at(0));
    EXPECT_EQ(p.state().rootCaPath, certificate::subFilePaths().at(2));

    // Neither the password nor the key reaches the log.
    const QString log = logText();
    EXPECT_FALSE(log.contains(kPassword));
    EXPECT_FALSE(log.contains(key.mid(40, 60)));

    // A single download from a converted path that no longer exists fails cleanly.
    ToastService::clearRecord();
    sim.clearRecords();
    testsupport::await(p.onPemDownload(QStringLiteral("wifi_client_key"), p.state().clientKeyPath));
    ASSERT_EQ(ToastService::toasts().size(), 1);
    EXPECT_TRUE(ToastService::toasts().first().startsWith(tr("operationFail").section("{0}", 0, 0)));
    EXPECT_TRUE(sim.requests("WriteAndReadDataExist").empty());
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_FALSE(p.state().busy);
}

TEST_F(WifiCertTest, AFailedSplitSendsNothingAndLeavesNoFiles)
{
    auto &p = open(1);
    p.setPath(PathField::certificate, pkcs12Files().file("good.p12"));
    p.setCertificatePassword(QStringLiteral("wrong"));
    testsupport::await(p.onBatchDownload(), std::chrono::seconds(60));

    const QString failed =
        translate(QStringLiteral("uncompressFail"), {{QStringLiteral("name"), QStringLiteral("clientKey、clientCert、rootCA")}});
    EXPECT_EQ(ToastService::toasts(), (QStringList{failed, tr("certificateDecryptFail")}));
    EXPECT_TRUE(sim.requests("WriteData").empty());
    EXPECT_TRUE(sim.requests("PrinterClose").empty());
    EXPECT_TRUE(splitFilesGone());
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_FALSE(p.state().busy);
}

TEST_F(WifiCertTest, AFileWithoutCaSendsKeyAndCertificateAndReportsTheMissingRootCaPerPrinter)
{
    auto &p = open(1);
    p.setPath(PathField::certificate, pkcs12Files().file("noca.p12"));
    p.setCertificatePassword(kPassword);
    testsupport::await(p.onBatchDownload(), std::chrono::seconds(60));

    EXPECT_TRUE(ToastService::toasts().contains(tr("invalidCertificate")));
    const QString cert = pemBlock(pkcs12Files().file("client.crt"), "CERTIFICATE");
    for (const std::string simId : {"a", "b"}) {
        EXPECT_EQ(stored(simId, "wifi_client_cert"), cert.toStdString()) << simId;
        EXPECT_NE(stored(simId, "wifi_client_key"), "none") << simId;
        EXPECT_EQ(stored(simId, "wifi_root_ca"), "none") << simId;
    }
    // An empty block is not sent; each printer is told that it got no root CA.
    const auto sends = sim.requests("WriteAndReadDataExist");
    ASSERT_EQ(sends.size(), 4u);
    for (const auto &r : sends)
        EXPECT_NE(r.json()["params"]["data"], "");
    const auto groups = formtest::shownGroups();
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 2);
    for (const auto &group : *groups) {
        ASSERT_EQ(group.items.size(), 1) << group.title.toStdString();
        EXPECT_EQ(group.items.first().label, tr("rootCA"));
        EXPECT_EQ(group.items.first().message, tr("certificateBlockMissing"));
    }
    EXPECT_FALSE(ToastService::toasts().contains(tr("writeSuccess")));
    EXPECT_TRUE(splitFilesGone());
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(WifiCertTest, MissingInputsAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        int mode;
        QString path, certPassword, user, password, domain;
        bool batch; // the batch download, else the server setup
        const char *toast;
    };
    const QList<Case> cases{
        {1, "", "x", "", "", "", true, "chooseCertificateTip"},
        {1, "some.p12", "", "", "", "", true, "passwordEmptyTip"},
        {2, "", "", "   ", "pw", "", false, "usernameEmptyTip"},
        {2, "", "", "user", " ", "", false, "passwordEmptyTip"},
        {1, "", "", "user", "pw", "  ", false, "domainEmptyTip"},
    };
    for (const Case &c : cases) {
        ToastService::clearRecord();
        auto &p = open(c.mode);
        p.setPath(PathField::certificate, c.path);
        p.setCertificatePassword(c.certPassword);
        p.setUsername(c.user);
        p.setPassword(c.password);
        p.setDomain(c.domain);
        testsupport::await(c.batch ? p.onBatchDownload() : p.onServerSetup());
        EXPECT_EQ(ToastService::toasts(), QStringList{tr(c.toast)}) << c.toast;
        EXPECT_EQ(sim.requestCount(), 0u) << c.toast;
        EXPECT_FALSE(p.state().busy);
    }
}

TEST_F(WifiCertTest, ServerSetupWritesTheSettingsOfItsMode)
{
    // The encryption-type item of the port page (a one-byte number key).
    const Json source = Json{{"FunctionType", 1}, {"KeyID", 159}, {"KeyType", 102}, {"KeyLength", 1},
                             {"KeyScalerType", 0}, {"KeyScalerParam", 0}, {"ValID", ""}, {"KeyEncode", "utf-8"},
                             {"GetDPIType", 0}, {"RangeType", 0}};
    auto padded = [](const std::string &text) {
        std::string out;
        char buffer[4];
        for (int i = 0; i < 32; ++i) {
            std::snprintf(buffer, sizeof buffer, "%02x", i < int(text.size()) ? (unsigned char)text[i] : 0);
            out += (out.empty() ? "" : " ") + std::string(buffer);
        }
        return out;
    };

    // EAP-PEAP without the item: user name (with its blanks) and password, then the save.
    auto &peap = open(2);
    peap.setUsername(QStringLiteral(" alice "));
    peap.setPassword(QStringLiteral("pa55"));
    testsupport::await(peap.onServerSetup());
    for (const std::string simId : {"a", "b"}) {
        EXPECT_EQ(keyHex(simId, 160), padded(" alice ")) << simId;
        EXPECT_EQ(keyHex(simId, 125), padded("pa55")) << simId;
        EXPECT_EQ(keyHex(simId, 161), "none") << simId;
        EXPECT_EQ(keyHex(simId, 159), "none") << simId;
        EXPECT_EQ(sim.actions(simId), (std::vector<std::string>{"unlock_para", "save_param_zone"}))
            << simId << ": the parameter area is unlocked before the key writes";
    }
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("writeSuccess")});
    EXPECT_FALSE(logText().contains(QStringLiteral("pa55")));

    // A setting longer than its key is refused, per printer, and not sent.
    ToastService::clearRecord();
    auto &tooLong = open(2);
    tooLong.setUsername(QString(33, QLatin1Char('u')));
    tooLong.setPassword(QStringLiteral("pw"));
    testsupport::await(tooLong.onServerSetup());
    EXPECT_EQ(keyHex("a", 160), padded(" alice ")) << "the old user name stays";
    const auto refused = formtest::shownGroups();
    ASSERT_TRUE(refused.has_value());
    ASSERT_EQ(refused->size(), 2);
    EXPECT_EQ(refused->first().items.first().label, tr("username"));
    EXPECT_EQ(refused->first().items.first().message,
              translate("serverSettingTooLong", {{"max", "32"}}));
    formtest::closeDialogs();

    // EAP-TLS with the item: the domain and the encryption type 1.
    ToastService::clearRecord();
    auto &tls = open(1, source);
    tls.setDomain(QStringLiteral("corp.example"));
    testsupport::await(tls.onServerSetup());
    EXPECT_EQ(keyHex("a", 161), padded("corp.example"));
    EXPECT_EQ(keyHex("b", 159), "01");
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("writeSuccess")});
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(WifiCertTest, FailedItemsAreListedPerPrinterAndTheSaveIsStillSent)
{
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadDataExist";
    refuse.deviceId = "b";
    refuse.code = 1004;
    refuse.msg = "busy device";
    sim.addRule(refuse);

    auto &p = open(2);
    p.setUsername(QStringLiteral("bob"));
    p.setPassword(QStringLiteral("pw"));
    testsupport::await(p.onServerSetup());

    const auto groups = formtest::shownGroups();
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 1);
    EXPECT_EQ(groups->first().title, "printer b (SN-b)") << "named so that it can be told apart";
    ASSERT_EQ(groups->first().items.size(), 2);
    EXPECT_EQ(groups->first().items.at(0).label, tr("username"));
    EXPECT_EQ(groups->first().items.at(1).label, tr("pwd"));
    EXPECT_EQ(groups->first().items.at(1).message, error_text::errorCode(1004)) << "translated, not the service's text";
    EXPECT_EQ(sim.actions("b"), (std::vector<std::string>{"unlock_para", "save_param_zone"}));
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

TEST_F(WifiCertTest, SinglePemDownloadSendsTheFileToEveryPrinter)
{
    const QString certText = pemBlock(pkcs12Files().file("client.crt"), "CERTIFICATE") + "\n";
    const QString good = writeFile("cert.pem", certText.toUtf8());
    const QString empty = writeFile("empty.pem", QByteArray());
    const QString notText = writeFile("binary.pem", QByteArray("\xff\xfe\x00\x81", 4));

    auto &p = open(1);
    testsupport::await(p.onPemDownload(QStringLiteral("wifi_client_cert"), good));
    EXPECT_EQ(stored("a", "wifi_client_cert"), certText.toStdString());
    EXPECT_EQ(stored("b", "wifi_client_cert"), certText.toStdString());
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("downloadSuccess")});

    struct Case {
        QString path;
        QString toastStart;
    };
    const QList<Case> refused{{empty, tr("invalidCertificate")},
                              {notText, tr("operationFail").section("{0}", 0, 0)}};
    for (const Case &c : refused) {
        ToastService::clearRecord();
        sim.clearRecords();
        testsupport::await(p.onPemDownload(QStringLiteral("wifi_root_ca"), c.path));
        ASSERT_EQ(ToastService::toasts().size(), 1) << c.path.toStdString();
        EXPECT_TRUE(ToastService::toasts().first().startsWith(c.toastStart)) << c.path.toStdString();
        EXPECT_EQ(sim.requestCount(), 0u);
        EXPECT_FALSE(ToastService::loadingShown());
        EXPECT_FALSE(p.state().busy);
    }
}

TEST_F(WifiCertTest, AnEmptyBatchAfterTheReconnectEndsTheJobSilently)
{
    sim.setPresent("a", false);
    sim.setPresent("b", false);
    const QString pem = writeFile("cert.pem", pemBlock(pkcs12Files().file("ca.crt"), "CERTIFICATE").toUtf8());
    auto &p = open(2);
    testsupport::await(p.onPemDownload(QStringLiteral("wifi_root_ca"), pem));
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_TRUE(sim.requests("WriteAndReadDataExist").empty());
    for (const QString &toast : ToastService::toasts())
        EXPECT_FALSE(toast == tr("downloadSuccess") || toast == tr("writeSuccess")) << toast.toStdString();
    EXPECT_TRUE(formtest::openDialogs().isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_FALSE(p.state().busy);
}

TEST_F(WifiCertTest, FileButtonsOfferTheirExtensionsAndKeepThePathOnCancel)
{
    auto &p = open(1);
    dialogs->answerOpen({QStringLiteral("/tmp/x.pfx")});
    testsupport::await(p.chooseFile(PathField::certificate));
    EXPECT_EQ(p.state().certificatePath, "/tmp/x.pfx");
    testsupport::await(p.chooseFile(PathField::certificate)); // cancelled
    EXPECT_EQ(p.state().certificatePath, "/tmp/x.pfx");
    dialogs->answerOpen({QStringLiteral("/tmp/ca.pem")});
    testsupport::await(p.chooseFile(PathField::rootCa));
    EXPECT_EQ(p.state().rootCaPath, "/tmp/ca.pem");
    ASSERT_EQ(dialogs->openCalls.size(), 3);
    EXPECT_EQ(dialogs->openCalls.at(0).extensions, (QStringList{"p12", "pfx"}));
    EXPECT_EQ(dialogs->openCalls.at(2).extensions, QStringList{"pem"});
    EXPECT_FALSE(p.state().busy);
}

TEST_F(WifiCertTest, ASecondJobWhileOneRunsDoesNothing)
{
    zuno_sim::ScriptRule hold;
    hold.funcname = "PrinterClose";
    hold.hold = true;
    const int rule = sim.addRule(hold);

    auto &p = open(1);
    p.setDomain(QStringLiteral("corp"));
    bool done = false;
    spawn([](WifiSecretCertificate *page, bool *flag) -> QCoro::Task<void> {
        co_await page->onServerSetup();
        *flag = true;
    }(&p, &done));
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.state().busy; }));
    testsupport::await(p.onServerSetup());
    testsupport::await(p.chooseFile(PathField::certificate));
    EXPECT_TRUE(dialogs->openCalls.isEmpty());
    sim.release(rule);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    // One setup: one domain write per printer.
    EXPECT_EQ(requestsTo("WriteAndReadDataExist", "a"), 1);
    EXPECT_EQ(requestsTo("WriteAndReadDataExist", "b"), 1);
    EXPECT_FALSE(p.state().busy);
}

TEST_F(WifiCertTest, CloseRunsTheOpenersAction)
{
    auto &p = open(2);
    auto *button = p.findChild<QAbstractButton *>(QStringLiteral("close"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(closes, 1);
    // Mode 2 shows user name and password, mode 1 the domain.
    EXPECT_NE(p.findChild<QWidget *>(QStringLiteral("username")), nullptr);
    EXPECT_EQ(p.findChild<QWidget *>(QStringLiteral("domain")), nullptr);
    auto &tls = open(1);
    EXPECT_NE(tls.findChild<QWidget *>(QStringLiteral("domain")), nullptr);

    // The download type switches between the PKCS#12 panel and the three PEM rows; typed
    // paths are kept.
    auto *path = tls.findChild<InputWidget *>(QStringLiteral("certificatePath"));
    ASSERT_NE(path, nullptr);
    path->field()->setText(QStringLiteral("/tmp/a.p12"));
    emit path->field()->textEdited(path->field()->text());
    EXPECT_EQ(tls.state().certificatePath, "/tmp/a.p12");
    tls.setDownloadType(1);
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    const auto shown = [&tls](const char *name) {
        for (QWidget *w : tls.findChildren<QWidget *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(&tls))
                return true;
        return false;
    };
    EXPECT_TRUE(shown("clientKeyPath"));
    EXPECT_TRUE(shown("rootCAPath"));
    EXPECT_FALSE(shown("certificatePath"));
    EXPECT_EQ(tls.state().certificatePath, "/tmp/a.p12");
}

TEST_F(WifiCertTest, AJobWhosePageClosesMeanwhileRunsToItsEndWithoutThePage)
{
    struct Case {
        const char *job;
        std::function<QCoro::Task<void>(WifiSecretCertificate &)> start;
        std::string storedName; // what every printer holds at the end
    };
    const QList<Case> cases{
        {"server setup",
         [](WifiSecretCertificate &p) {
             p.setDomain(QStringLiteral("corp"));
             return p.onServerSetup();
         },
         "save_param_zone"},
        {"batch download",
         [](WifiSecretCertificate &p) {
             p.setPath(PathField::certificate, pkcs12Files().file("good.p12"));
             p.setCertificatePassword(kPassword);
             return p.onBatchDownload();
         },
         "wifi_root_ca"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.job);
        sim.clearRecords();
        ToastService::clearRecord();
        // The job waits at its reconnect until the page is gone.
        zuno_sim::ScriptRule hold;
        hold.funcname = "PrinterClose";
        hold.hold = true;
        const int rule = sim.addRule(hold);
        auto &p = open(1);
        spawn(c.start(p));
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.inFlight() > 0; }, std::chrono::seconds(60)));
        ASSERT_TRUE(p.state().busy);
        page.reset();
        sim.release(rule);
        ASSERT_TRUE(testsupport::waitUntil([] { return !ToastService::loadingShown(); }, std::chrono::seconds(60)));
        testsupport::pumpEvents(std::chrono::milliseconds(50));
        for (const std::string simId : {"a", "b"}) {
            const auto actions = sim.actions(simId);
            EXPECT_NE(std::find(actions.begin(), actions.end(), c.storedName), actions.end()) << simId;
        }
        EXPECT_EQ(ToastService::toasts(), QStringList{tr("writeSuccess")});
        EXPECT_TRUE(splitFilesGone());
        sim.removeRule(rule);
    }
}

} // namespace

namespace {

TEST_F(WifiCertTest, TheFieldsOfEveryPanelStartAtOnePosition)
{
    // The server settings under the download panel: one caption column for the whole page, so
    // every field starts where the certificate's field starts, in each mode and download type.
    for (int mode : {1, 2}) {
        for (int type : {0, 1}) {
            WifiSecretCertificate &cert = open(mode);
            cert.setDownloadType(type);
            cert.resize(1100, 800);
            cert.show();
            QCoreApplication::processEvents();
            QList<int> starts;
            QStringList names;
            for (InputWidget *input : cert.findChildren<InputWidget *>()) {
                if (!input->isVisibleTo(&cert))
                    continue;
                starts << input->field()->mapTo(&cert, QPoint(0, 0)).x();
                names << input->objectName();
            }
            ASSERT_GE(starts.size(), 3) << "mode " << mode << " type " << type;
            for (int i = 1; i < starts.size(); ++i)
                EXPECT_EQ(starts.at(i), starts.first()) << names.at(i).toStdString() << " against " << names.first().toStdString()
                                                        << ", mode " << mode << " type " << type;
        }
    }
}

} // namespace
