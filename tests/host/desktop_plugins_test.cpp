// The platform services the host registers with the engine, which are the app's only way to
// them: the Qt file dialogs driven offscreen, the serial-port listing, the Wi-Fi name on Linux
// (stand-in network tools on PATH), and the registration itself.
#include "desktop_plugins.h"
#include "desktop_wifi.h"
#include "engine/engine.h"
#include "plugin_registration.h"
#include "support/await_task.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using desktop_plugins::QtFileDialogs;

namespace {

// A leading dot is dropped, so "json" and ".json" give the same pattern. Empty extensions are left
// out; if nothing remains, the filter is empty and not a bare "*.".
TEST(QtFileDialogsFilter, ExtensionsBecomeOneNameFilter)
{
    EXPECT_EQ(QtFileDialogs::nameFilter({"p12", "pfx"}), "*.p12 *.pfx");
    EXPECT_EQ(QtFileDialogs::nameFilter({".json"}), "*.json");
    EXPECT_EQ(QtFileDialogs::nameFilter({""}), "");
    EXPECT_EQ(QtFileDialogs::nameFilter({}), "");
}

// The Qt dialogs, offscreen: wait for the dialog, then answer it like the operator.
class QtFileDialogsTest : public ::testing::Test {
protected:
    // Returns null if no dialog shows up before the wait gives up, so callers must assert the
    // result before using it.
    static QFileDialog *openDialog()
    {
        QFileDialog *found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // Qt may still list a dialog that was closed a moment ago. The visibility check
                // skips it, which matters when one test opens a second dialog after rejecting the
                // first.
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    found = d;
            }
            return found != nullptr;
        });
        return found;
    }

    // Runs a task and stores its result in *out, so a test can go on to operate the dialog and
    // later poll has_value() to learn that the task is done. The coroutine writes through the
    // pointer when it ends, so the optional must still be alive then.
    template <typename T>
    static QCoro::Task<> into(QCoro::Task<T> task, std::optional<T> *out)
    {
        out->emplace(co_await std::move(task));
    }

    QString file(const QString &name) const { return QDir(folder.path()).filePath(name); }
    // Creates missing parent folders first, because QFile doesn't, and returns the full path for
    // comparison with a dialog's answer.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file(name)).path());
        QFile out(file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file(name);
    }

    QTemporaryDir folder;
    QtFileDialogs dialogs{nullptr};
};

TEST_F(QtFileDialogsTest, OpenDialogOffersTheExtensionsAndAnswersTheChosenFile)
{
    const QString cert = write("certs/client.p12", "x");
    std::optional<QStringList> answer;
    auto running = into(dialogs.pickFilePaths({"p12", "pfx"}, false), &answer);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.p12 *.pfx"});
    dialog->setDirectory(file("certs"));
    dialog->selectFile(cert);
    // QFileDialog's own accept() is protected. The call through the public QDialog slot is virtual
    // and still ends up in it.
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QStringList{cert});
}

TEST_F(QtFileDialogsTest, CancelledDialogsAnswerNothing)
{
    std::optional<QStringList> open;
    auto openRunning = into(dialogs.pickFilePaths({}, true), &open);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->reject();
    ASSERT_TRUE(testsupport::waitUntil([&] { return open.has_value(); }));
    EXPECT_TRUE(open->isEmpty());

    // Two layers: the outer one says that the task has finished, the inner one is empty when the
    // operator cancelled. With a single optional, a cancelled dialog would look like one that is
    // still open.
    std::optional<std::optional<QString>> save;
    auto saveRunning = into(dialogs.pickSavePath("json"), &save);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(testsupport::waitUntil([&] { return save.has_value(); }));
    EXPECT_EQ(*save, std::nullopt);
}

TEST_F(QtFileDialogsTest, SaveDialogKeepsToItsExtension)
{
    std::optional<std::optional<QString>> save;
    auto running = into(dialogs.pickSavePath("json"), &save);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.json"});
    EXPECT_EQ(dialog->defaultSuffix(), "json");
    dialog->setDirectory(folder.path());
    // Typed without an extension on purpose: the default suffix has to turn "exported" into
    // "exported.json".
    dialog->selectFile("exported");
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    ASSERT_TRUE(testsupport::waitUntil([&] { return save.has_value(); }));
    EXPECT_EQ(*save, std::optional<QString>(QDir(folder.path()).filePath("exported.json")));
}

} // namespace

TEST(DesktopPlugins, TheHostRegistersEveryPlatformServiceTheAppTakes)
{
    engine::Engine engine{engine::EngineProject{}};
    EngineHostWindow window(engine::EngineProject{}, std::string());
    plugin_registration::RegisterDesktopPlugins(engine, window);
    const auto &plugins = engine.plugins();
    // The cast gives null for a service of another type as well as for a null pointer, so each
    // check covers both the presence and the concrete class.
    EXPECT_NE(std::dynamic_pointer_cast<desktop_plugins::QtFileDialogs>(plugins.get<engine::FileDialogs>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<desktop_plugins::LibSerialPorts>(plugins.get<engine::SerialPorts>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<desktop_wifi::DesktopWifiNetwork>(plugins.get<engine::WifiNetwork>()), nullptr);
}

TEST(DesktopPlugins, SerialPortsAreListedByName)
{
    // Whatever this machine has: names, none empty, no duplicates.
    const QStringList ports = desktop_plugins::LibSerialPorts().listPorts();
    EXPECT_FALSE(ports.contains(QString()));
    // A set keeps each name once, so the sizes differ as soon as a name repeats. A machine without
    // ports passes with 0 on both sides.
    EXPECT_EQ(QSet<QString>(ports.begin(), ports.end()).size(), ports.size());
}

// Only a line starting with "yes" names the connected network. nmcli writes a colon inside a value
// as "\:", so the name has to be unescaped: "yes:Office\:2" gives "Office:2". Without such a line
// there is no name, which is not the same as an empty one.
TEST(DesktopWifi, TheActiveLineOfNmcli)
{
    EXPECT_EQ(desktop_wifi::parseNmcliLine("no:Neighbour\nyes:Office\\:2\n"), QStringLiteral("Office:2"));
    EXPECT_EQ(desktop_wifi::parseNmcliLine("no:Neighbour\n"), std::nullopt);
    EXPECT_EQ(desktop_wifi::parseNmcliLine(""), std::nullopt);
}

TEST(DesktopWifi, TheWindowsNameKeepsEveryByte)
{
    // One character per byte: the app's cleaning gives a UTF-8 name its characters back.
    EXPECT_EQ(desktop_wifi::fromSsidBytes("Caf\xc3\xa9"), QString::fromLatin1("Caf\xc3\xa9"));
    // The length is given because a std::string made from the literal alone would end at the zero
    // byte and hold one character instead of three.
    EXPECT_EQ(desktop_wifi::fromSsidBytes(std::string("a\0b", 3)).size(), 3);
}

// The Linux provider runs the real programs; stand-ins on PATH say what a connected computer
// would print.
class LinuxWifi : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a changed PATH would leak into later
        // tests.
        qputenv("PATH", oldPath);
    }
    void program(const char *name, const QByteArray &script)
    {
        QFile file(QDir(bin.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    std::optional<QString> ask(desktop_wifi::ToolLimits limits = {})
    {
        return testsupport::await(desktop_wifi::linuxNetworkName(limits));
    }

    QTemporaryDir bin;
    QByteArray oldPath;
};

TEST_F(LinuxWifi, AsksIwgetidThenNmcli)
{
    // Prints only if it is called with "-r"; otherwise the bracket test fails and the script ends
    // with an error and no output. This checks the arguments along with the answer.
    program("iwgetid", "[ \"$1\" = \"-r\" ] && printf 'Büro\\n'");
    program("nmcli", "echo 'yes:Other'");
    EXPECT_EQ(ask(), QString::fromUtf8("Büro"));

    // From here on iwgetid fails, and it stays that way for the rest of the test, so the remaining
    // answers all come from nmcli.
    program("iwgetid", "exit 255");
    program("nmcli", "[ \"$*\" = \"-t -f ACTIVE,SSID device wifi\" ] && printf 'no:Neighbour\\nyes:Office\\\\:2\\n'");
    EXPECT_EQ(ask(), QStringLiteral("Office:2"));

    program("nmcli", "echo 'no:Neighbour'");
    EXPECT_EQ(ask(), std::nullopt) << "not connected";
    program("nmcli", "exit 8");
    EXPECT_EQ(ask(), std::nullopt);
}

TEST_F(LinuxWifi, AToolThatOverrunsItsLimitIsStoppedAndTheNextAsked)
{
    // exec puts sleep in place of the shell, so stopping the started process stops the sleep
    // itself and leaves no child behind.
    program("iwgetid", "exec sleep 30");
    program("nmcli", "echo 'yes:Office'");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ask({std::chrono::milliseconds(2000), std::chrono::milliseconds(300)}), QStringLiteral("Office"));
    EXPECT_LT(clock.elapsed(), 10000) << "iwgetid was not waited for to its end";
}

TEST_F(LinuxWifi, AToolIsAvailableOnlyWhenOneIsOnThePath)
{
    // Replaces the whole PATH, unlike SetUp, so that network tools installed on this machine can't
    // be found.
    qputenv("PATH", bin.path().toLocal8Bit());
    EXPECT_FALSE(desktop_wifi::linuxToolAvailable());
    EXPECT_FALSE(desktop_wifi::DesktopWifiNetwork().toolAvailable());
    EXPECT_EQ(ask(), std::nullopt) << "nothing installed: nothing is started";
    program("nmcli", "echo 'yes:Office'");
    EXPECT_TRUE(desktop_wifi::linuxToolAvailable());
    EXPECT_TRUE(desktop_wifi::DesktopWifiNetwork().toolAvailable());
}

