// The real secret store of the desktop, through QtKeychain. Runs inside the session bus that the
// test script provides (dbus-run-session), with a gnome-keyring started for the test.
#include "login/secret_store.h"

#include "support/await_task.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::await;

namespace {

// A gnome-keyring secret service on the session bus, unlocked with a password of the test and
// keeping its keyring in a temporary folder. It replaces one that another test may have had
// started on the shared bus (that one's keyring is locked and would prompt).
class TestKeyring {
public:
    bool start(QString *why)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), _data.path());
        _daemon.setProcessEnvironment(env);
        _daemon.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--replace"), QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        if (!_daemon.waitForStarted(10000)) {
            *why = QStringLiteral("gnome-keyring-daemon cannot be started: ") + _daemon.errorString();
            return false;
        }
        _daemon.write("keyring-test-password");
        _daemon.closeWriteChannel();
        QByteArray said;
        const bool ready = testsupport::waitUntil(
            [&] {
                said += _daemon.readAllStandardOutput();
                return said.contains("GNOME_KEYRING_CONTROL") || _daemon.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(20));
        if (!ready) {
            *why = QStringLiteral("gnome-keyring-daemon did not report ready");
            return false;
        }
        // It says it is ready before it owns the secret service's name on the bus; a request made
        // before that would have the bus start another daemon, whose keyring is locked.
        const bool serving = testsupport::waitUntil(
            [&] { return _daemon.state() == QProcess::NotRunning || serviceOwner() == _daemon.processId(); },
            std::chrono::seconds(20));
        if (!serving || _daemon.state() == QProcess::NotRunning) {
            *why = QStringLiteral("gnome-keyring-daemon did not take the secret service's name on the bus");
            return false;
        }
        return true;
    }
    ~TestKeyring()
    {
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            if (!_daemon.waitForFinished(5000))
                _daemon.kill();
            _daemon.waitForFinished(5000);
        }
    }

private:
    // The process that owns "org.freedesktop.secrets" on the session bus (0: none or unknown).
    static qint64 serviceOwner()
    {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                   QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        if (!ask.waitForFinished(5000) || ask.exitCode() != 0)
            return 0;
        const QList<QByteArray> words = ask.readAllStandardOutput().simplified().split(' ');
        return words.isEmpty() ? 0 : words.constLast().toLongLong();
    }

    QTemporaryDir _data;
    QProcess _daemon;
};

} // namespace

TEST(KeychainSecretStore, KeepsReadsReplacesAndForgetsASecret)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS is not set): the desktop secret store "
                        "needs one; scripts/test runs the tests under dbus-run-session";
    TestKeyring keyring;
    QString why;
    ASSERT_TRUE(keyring.start(&why)) << why.toStdString();

    KeychainSecretStore store(QStringLiteral("Quorvane Utility test %1").arg(QCoreApplication::applicationPid()));
    const QString key = QStringLiteral("rememberedLoginPassword");
    const QString secret = QStringLiteral("P@ss:w/rd#%'\";\\ 密码");
    await(store.remove(key), std::chrono::seconds(60));
    EXPECT_EQ(await(store.read(key), std::chrono::seconds(60)), std::nullopt);
    await(store.write(key, secret), std::chrono::seconds(60));
    EXPECT_EQ(await(store.read(key), std::chrono::seconds(60)), secret);
    await(store.write(key, QStringLiteral("second")), std::chrono::seconds(60));
    EXPECT_EQ(await(store.read(key), std::chrono::seconds(60)), QStringLiteral("second"));
    await(store.remove(key), std::chrono::seconds(60));
    EXPECT_EQ(await(store.read(key), std::chrono::seconds(60)), std::nullopt);
}
