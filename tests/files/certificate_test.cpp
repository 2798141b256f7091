// Splitting a PKCS#12 file with the real openssl program, and reading PEM blocks. The fixture
// files (a CA, a client key and certificate, PKCS#12 files with and without the CA) are made by
// openssl when the suite starts.
#include "core/tool/files/certificate.h"
#include "core/tool/files/openssl.h"
#include "core/tool/files/process_runner.h"

#include "pkcs12_files.h"
#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("pä ss:w0rd!");

// The owner, group and other bits of a file's mode.
QFileDevice::Permissions modeOf(const QString &path)
{
    using P = QFileDevice;
    const QFileDevice::Permissions mask = P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::WriteGroup
                                          | P::ExeGroup | P::ReadOther | P::WriteOther | P::ExeOther;
    return QFile::permissions(path) & mask;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testsupport::pemBlock;

// The fixture files, made once.
testsupport::Pkcs12Files &fixtures()
{
    return testsupport::Pkcs12Files::get(kPassword);
}

// Records every run and hands it to the real runner (or fails to start it).
class RecordingRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        QByteArray input;
    };
    QList<Call> calls;
    bool failToStart = false;

    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, QByteArray input,
                                    std::chrono::milliseconds timeout) override
    {
        calls.append({program, arguments, input});
        if (failToStart)
            co_return ProcessOutcome{false, false, -1, "No such file or directory"};
        QProcessRunner real;
        co_return co_await real.run(program, arguments, input, timeout);
    }
};

class CertificateTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixtures().error.isEmpty()) << fixtures().error.toStdString();
        programDir.copyAssets();
        AppPreferences::init();
        Localization::instance().setLocale("en-US");
        ToastService::clearRecord();
        ASSERT_TRUE(testsupport::await(openssl::archiveOpenssl()));
    }
    void TearDown() override { ProcessRunner::setInstance(nullptr); }

    static QString fixture(const QString &name) { return fixtures().file(name); }
    QStringList split(const QString &p12, const QString &password)
    {
        return testsupport::await(certificate::convertCertificateFileToCertificateSubFile(p12, password), std::chrono::seconds(120));
    }
};

TEST_F(CertificateTest, GoodPasswordGivesTheKeyTheCertificateAndTheRootCa)
{
    const QStringList paths = split(fixture("good.p12"), kPassword);
    ASSERT_EQ(paths, certificate::subFilePaths());
    EXPECT_EQ(QFileInfo(paths[0]).fileName(), "clientKey.pem");
    EXPECT_EQ(QFileInfo(paths[1]).fileName(), "clientCert.pem");
    EXPECT_EQ(QFileInfo(paths[2]).fileName(), "rootCA.pem");
    EXPECT_EQ(QFileInfo(paths[0]).absolutePath(), openssl::opensslDir());

    EXPECT_EQ(certificate::readClientKeyCertificateFileData(paths[0]), pemBlock(fixture("client.key"), "PRIVATE KEY"));
    EXPECT_EQ(certificate::readClientCertCertificateFileData(paths[1]), pemBlock(fixture("client.crt"), "CERTIFICATE"));
    EXPECT_EQ(certificate::readClientCertCertificateFileData(paths[2]), pemBlock(fixture("ca.crt"), "CERTIFICATE"));
    EXPECT_TRUE(ToastService::toasts().isEmpty()) << ToastService::toasts().join('|').toStdString();

    // Key material lies in the key file only, readable by its owner alone.
    EXPECT_EQ(modeOf(paths[0]), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(readAll(paths[1]).contains("PRIVATE KEY"));
    EXPECT_FALSE(readAll(paths[2]).contains("PRIVATE KEY"));
}

TEST_F(CertificateTest, WrongPasswordFailsAllThreeAndNamesThem)
{
    const QStringList paths = split(fixture("good.p12"), "not the password");
    EXPECT_EQ(paths, (QStringList{"", "", ""}));
    const QString names = QStringLiteral("clientKey、clientCert、rootCA");
    ASSERT_EQ(ToastService::toasts().size(), 1);
    EXPECT_EQ(ToastService::toasts().first(), translate("uncompressFail", {{"name", names}}));
    EXPECT_TRUE(ToastService::toasts().first().contains(names));
    for (const QString &path : certificate::subFilePaths())
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

TEST_F(CertificateTest, FileWithoutRootCaGivesAnEmptyCaFile)
{
    const QStringList paths = split(fixture("noca.p12"), kPassword);
    ASSERT_EQ(paths, certificate::subFilePaths());
    EXPECT_EQ(certificate::readClientKeyCertificateFileData(paths[0]), pemBlock(fixture("client.key"), "PRIVATE KEY"));
    EXPECT_EQ(certificate::readClientCertCertificateFileData(paths[1]), pemBlock(fixture("client.crt"), "CERTIFICATE"));
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_EQ(certificate::readClientCertCertificateFileData(paths[2]), QString());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("invalidCertificate")});
}

TEST_F(CertificateTest, PasswordGoesThroughStandardInputOnly)
{
    auto runner = std::make_shared<RecordingRunner>();
    ProcessRunner::setInstance(runner);
    const QStringList paths = split(fixture("good.p12"), kPassword);
    EXPECT_EQ(paths, certificate::subFilePaths());
    ASSERT_EQ(runner->calls.size(), 3);
    const QList<QStringList> expected{
        {"pkcs12", "-in", fixture("good.p12"), "-nocerts", "-out", paths[0], "-nodes", "-passin", "stdin"},
        {"pkcs12", "-in", fixture("good.p12"), "-out", paths[1], "-clcerts", "-nokeys", "-nodes", "-passin", "stdin"},
        {"pkcs12", "-in", fixture("good.p12"), "-out", paths[2], "-cacerts", "-nokeys", "-nodes", "-passin", "stdin"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &call = runner->calls[i];
        EXPECT_EQ(call.program, openssl::opensslExecutablePath());
        EXPECT_EQ(call.arguments, expected[i]);
        for (const QString &argument : call.arguments)
            EXPECT_FALSE(argument.contains("w0rd")) << argument.toStdString();
        EXPECT_EQ(call.input, kPassword.toUtf8() + '\n');
    }
}

TEST_F(CertificateTest, ToolThatCannotStartFailsEveryPart)
{
    auto runner = std::make_shared<RecordingRunner>();
    runner->failToStart = true;
    ProcessRunner::setInstance(runner);
    EXPECT_EQ(split(fixture("good.p12"), kPassword), (QStringList{"", "", ""}));
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("uncompressFail", {{"name", "clientKey、clientCert、rootCA"}})});
    EXPECT_FALSE(QFileInfo::exists(certificate::subFilePaths()[0]));
}

TEST_F(CertificateTest, ANewSplitReplacesTheOutputsOfTheLastOne)
{
    ASSERT_EQ(split(fixture("good.p12"), kPassword), certificate::subFilePaths());
    // A failed split leaves nothing of the earlier key behind.
    EXPECT_EQ(split(fixture("good.p12"), "wrong"), (QStringList{"", "", ""}));
    for (const QString &path : certificate::subFilePaths())
        EXPECT_FALSE(QFileInfo::exists(path));
    // An earlier key file with loose permissions is not reused as it is.
    programDir.write("openssl_v1/clientKey.pem", "stale");
    QFile::setPermissions(certificate::subFilePaths()[0], QFileDevice::Permissions(0x6644));
    ASSERT_EQ(split(fixture("good.p12"), kPassword), certificate::subFilePaths());
    EXPECT_EQ(modeOf(certificate::subFilePaths()[0]), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(readAll(certificate::subFilePaths()[0]).contains("stale"));
}

TEST_F(CertificateTest, JobCleanupRemovesTheOutputs)
{
    {
        certificate::SubFilesCleanup cleanup;
        ASSERT_EQ(split(fixture("good.p12"), kPassword), certificate::subFilePaths());
        for (const QString &path : certificate::subFilePaths())
            EXPECT_TRUE(QFileInfo::exists(path));
    }
    for (const QString &path : certificate::subFilePaths())
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(openssl::opensslDir()).isDir());
}

TEST_F(CertificateTest, NoPasswordOrKeyTextReachesTheConsoleOrTheLog)
{
    LogUtils::init();
    const QString keyBody = pemBlock(fixture("client.key"), "PRIVATE KEY").split('\n').value(1);
    ASSERT_GT(keyBody.size(), 20);
    testing::internal::CaptureStdout();
    const QStringList paths = split(fixture("good.p12"), kPassword);
    const QString key = certificate::readClientKeyCertificateFileData(paths[0]);
    split(fixture("good.p12"), "wrong " + kPassword);
    const QString printed = QString::fromUtf8(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(key.contains(keyBody));
    EXPECT_FALSE(printed.contains("w0rd"));
    EXPECT_FALSE(printed.contains(keyBody));
    EXPECT_TRUE(printed.contains("convertCertificateFile -> "));   // the failed runs were reported
    const QString logged = QString::fromUtf8(readAll(LogUtils::logFilePath()));
    EXPECT_FALSE(logged.contains("w0rd"));
    EXPECT_FALSE(logged.contains(keyBody));
}

class PemReaderTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        programDir.copyAssets();
        AppPreferences::init();
        Localization::instance().setLocale("en-US");
        ToastService::clearRecord();
    }
};

TEST_F(PemReaderTest, FirstBlockOrTheEmptyTextWithAToast)
{
    const QString first = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----";
    const QString second = "-----BEGIN CERTIFICATE-----\nBBBB\n-----END CERTIFICATE-----";
    const QString key = "-----BEGIN PRIVATE KEY-----\nKKKK\n-----END PRIVATE KEY-----";
    struct Case {
        const char *what;
        QString text;
        QString certificate; // readClientCertCertificateFileData
        QString privateKey;  // readClientKeyCertificateFileData
    };
    const QList<Case> cases{
        {"two certificates", "Bag Attributes\n" + first + "\n" + second + "\n", first, {}},
        {"key and certificate", "subject=/CN=x\n" + second + "\n" + key + "\n", second, key},
        {"end before begin", "-----END CERTIFICATE-----\n" + first + "\n", {}, {}},
        {"begin without end", "-----BEGIN CERTIFICATE-----\nAAAA\n", {}, {}},
        {"empty file", "", {}, {}},
    };
    for (const Case &c : cases) {
        const QString path = programDir.write("pem/case.pem", c.text.toUtf8());
        ToastService::clearRecord();
        EXPECT_EQ(certificate::readClientCertCertificateFileData(path), c.certificate) << c.what;
        EXPECT_EQ(certificate::readClientKeyCertificateFileData(path), c.privateKey) << c.what;
        const int expectedToasts = int(c.certificate.isEmpty()) + int(c.privateKey.isEmpty());
        EXPECT_EQ(ToastService::toasts().size(), expectedToasts) << c.what;
        for (const QString &toast : ToastService::toasts())
            EXPECT_EQ(toast, translate("invalidCertificate")) << c.what;
    }
}

TEST_F(PemReaderTest, UnreadableFileRaises)
{
    EXPECT_THROW(certificate::readClientCertCertificateFileData(programDir.file("pem/missing.pem")), std::runtime_error);
}

TEST_F(PemReaderTest, KeyBlocksAreNotPrinted)
{
    const QString path = programDir.write("pem/key.pem", "-----BEGIN PRIVATE KEY-----\nSECRETKEYBODY\n-----END PRIVATE KEY-----\n"
                                                         "-----BEGIN CERTIFICATE-----\nPUBLICBODY\n-----END CERTIFICATE-----\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(certificate::readClientKeyCertificateFileData(path).isEmpty());
    EXPECT_FALSE(certificate::readClientCertCertificateFileData(path).isEmpty());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("SECRETKEYBODY"), std::string::npos);
    EXPECT_NE(printed.find("PUBLICBODY"), std::string::npos);
}

} // namespace
