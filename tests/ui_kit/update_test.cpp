// The update check and starting a signed installer.
#include "kit_fixture.h"

#include "core/tool/log_utils.h"
#include "ui_kit/get_app_version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sodium.h>

namespace {

TEST_F(KitTest, NoUpdateIsOfferedForAnyLanguage)
{
    LogUtils::init();
    for (const char *language : {"en-US", "zh-CN", "fa-IR", ""}) {
        const AppVersion version = getAppVersion::getAppUpdateInfo(QString::fromLatin1(language));
        EXPECT_FALSE(version.hasUpdate) << language;
        EXPECT_TRUE(version.latestVersion.isEmpty());
        EXPECT_TRUE(version.updateContent.isEmpty());
        EXPECT_TRUE(version.downloadUrl.isEmpty());
    }
    // The file is read through a second handle while the log may still be open, so the line must
    // have reached the disk by the time getAppUpdateInfo() returned.
    QFile log(LogUtils::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("update app check:isModelUnspecified,update is not supported"));
}

TEST(KeyMaterialTest, ReadsHexBase64AndRawBytes)
{
    // The forms differ in length: 32 bytes are 64 characters in hex, 44 in Base64 (45 with the
    // newline, which has to be ignored) and 32 when raw.
    const QByteArray raw(32, '\x07');
    EXPECT_EQ(getAppVersion::decodeKeyMaterial(raw.toHex(), 32), raw);
    EXPECT_EQ(getAppVersion::decodeKeyMaterial(raw.toBase64() + "\n", 32), raw);
    EXPECT_EQ(getAppVersion::decodeKeyMaterial(raw, 32), raw);
    // "abcd" is readable as hex (2 bytes) and as Base64 (3 bytes), but neither gives 32, so the
    // result is empty and not a shorter key.
    EXPECT_TRUE(getAppVersion::decodeKeyMaterial("abcd", 32).isEmpty());
    // This has the length of a hex key but no hex digits. As Base64 it gives 48 bytes and as raw
    // data 64, so no reading fits.
    EXPECT_TRUE(getAppVersion::decodeKeyMaterial(QByteArray(64, 'z'), 32).isEmpty());
}

class InstallUpdateTest : public KitTest {
protected:
    // Runs before each test and is also called directly for each refusal case, so it must put
    // everything back: empty lists, a new key pair stored in the settings, and an intact
    // installer.
    void SetUp() override
    {
        KitTest::SetUp();
        steps.clear();
        started.clear();
        // Returns 0 the first time and 1 when the library is already initialised, so repeated
        // calls of SetUp() pass; only -1 is a failure.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey, secretKey);
        AppPreferences::setValue(QString::fromLatin1(getAppVersion::publicKeySetting),
                                 QString::fromLatin1(QByteArray(reinterpret_cast<char *>(publicKey), 32).toHex()));
        marker = programDir.file(QStringLiteral("installer-ran"));
        // The installer is a shell script that leaves a marker file, so a test can tell whether it
        // really ran and not just whether a start was asked for.
        installer = programDir.write(QStringLiteral("downloads/setup.sh"),
                                     "#!/bin/sh\necho ran > '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        getAppVersion::UpdateHooks hooks;
        // The captured pointer lives in the lambda and not in the coroutine's frame, so the stored
        // hook has to outlive the task it returns.
        hooks.closeSteps = [this]() -> QCoro::Task<void> {
            steps << QStringLiteral("close steps");
            co_return;
        };
        // Takes the place of ending the process, which would end the test run too.
        hooks.exitProgram = [this](int code) { steps << QStringLiteral("exit %1").arg(code); };
        hooks.operationLog = [this](const QString &text) { steps << QStringLiteral("log ") + text; };
        // Notes the path and then really starts the program. It adds nothing to steps, which can
        // therefore be compared with a fixed list.
        hooks.startDetached = [this](const QString &program) {
            started << program;
            return QProcess::startDetached(program, {});
        };
        getAppVersion::setUpdateHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture, so they are dropped before it is destroyed.
        getAppVersion::setUpdateHooks({});
        KitTest::TearDown();
    }
    // Writes a detached signature of content to sigPath. Its length is fixed at crypto_sign_BYTES,
    // so the length output is not asked for. The path is made relative because programDir.write()
    // is given paths within its folder.
    void sign(const QByteArray &content, const QString &sigPath, const unsigned char *key)
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(content.constData()),
                             static_cast<unsigned long long>(content.size()), key);
        programDir.write(QDir(programDir.path()).relativeFilePath(sigPath), QByteArray(reinterpret_cast<char *>(sig), sizeof sig));
    }
    // Reads the file as it is now, so a change made before signing is covered by the signature and
    // one made after it is not.
    QByteArray installerBytes() { return programDir.read(QDir(programDir.path()).relativeFilePath(installer)); }

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    QString installer;
    QString marker;
    QStringList steps;
    QStringList started;
};

TEST_F(InstallUpdateTest, AVerifiedCopyIsStartedAndTheProgramEndsAfterTheCloseSteps)
{
    sign(installerBytes(), installer + ".sig", secretKey);
    EXPECT_TRUE(testsupport::await(getAppVersion::installUpdate(installer)));
    ASSERT_EQ(started.size(), 1);
    const QFileInfo copy(started.first());
    EXPECT_EQ(copy.absolutePath(), QFileInfo(getAppVersion::privateInstallerFolder()).absoluteFilePath())
        << "the copy in the private folder is started, not the downloaded file";
    EXPECT_NE(copy.absoluteFilePath(), QFileInfo(installer).absoluteFilePath());
    // The mask takes the read and write bits of the group and of others; none of them may be set.
    // Execute bits are not looked at.
    EXPECT_EQ(QFileInfo(getAppVersion::privateInstallerFolder()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    // The order matters: the log entry is written first, the close steps finish next, and the exit
    // comes last because nothing can run after it.
    EXPECT_EQ(steps, (QStringList{"log 进行版本更新", "close steps", "exit 0"}));
    // A detached process runs on its own time, so its marker may appear after installUpdate() has
    // finished.
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(marker); })) << "the installer really ran";
}

TEST_F(InstallUpdateTest, BadlySignedOrUnsignedInstallersAreNeverStarted)
{
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES];
    unsigned char otherSecret[crypto_sign_SECRETKEYBYTES];
    // A valid pair that is not the one in the settings: its signature is well formed and fails
    // only because of the key.
    crypto_sign_keypair(otherPublic, otherSecret);
    struct Case {
        const char *name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"no signature", [] {}},
        {"signed with another key", [&] { sign(installerBytes(), installer + ".sig", otherSecret); }},
        {"changed after signing",
         [&] {
             // The signature covers the original bytes, and the line appended afterwards makes the
             // content differ from them.
             sign(installerBytes(), installer + ".sig", secretKey);
             programDir.write(QDir(programDir.path()).relativeFilePath(installer), installerBytes() + "rm -rf ~\n");
         }},
        {"signature file damaged", [&] { programDir.write(QStringLiteral("downloads/setup.sh.sig"), "not a signature"); }},
        {"no public key set",
         [&] {
             sign(installerBytes(), installer + ".sig", secretKey);
             AppPreferences::remove(QString::fromLatin1(getAppVersion::publicKeySetting));
         }},
        {"installer missing",
         [&] {
             // Signing comes first because it reads the installer, which is then removed.
             sign(installerBytes(), installer + ".sig", secretKey);
             QFile::remove(installer);
         }},
    };
    for (const Case &c : cases) {
        // Undoes the previous case, which may have changed or removed the installer or taken the
        // key out of the settings. Without it a later case could be refused for the wrong reason.
        SetUp();
        c.prepare();
        EXPECT_FALSE(testsupport::await(getAppVersion::installUpdate(installer))) << c.name;
        EXPECT_TRUE(started.isEmpty()) << c.name;
        EXPECT_TRUE(steps.isEmpty()) << c.name << ": the program keeps running";
        // SetUp() does not remove the signature, so it is removed here and does not reach the next
        // case.
        QFile::remove(installer + ".sig");
    }
    // An installer started by mistake would need a moment to leave its marker, so some time passes
    // before its absence is checked.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_FALSE(QFile::exists(marker));
    const QStringList left = QDir(getAppVersion::privateInstallerFolder()).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << "refused copies are removed: " << left.join(",").toStdString();
}

} // namespace
