// The engine start: the project's paths, loading the app library, calling its entry, the root
// view and what the app reaches through the engine.
#include "engine/engine.h"
#include "engine/messenger/method_channel.h"
#include "engine/plugins/url_launcher.h"
#include "support/await_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Starts the engine with real libraries built from the fixture app and checks the stages of the
// start. A project names the library and, if wanted, the entry; run() loads it, looks up the entry
// and calls it with the engine. A failed stage gives false and a message. On success the app has
// set a root view, which the engine owns, and answers on the engine's messenger.
EngineProject projectFor(const QString &library)
{
    EngineProject project;
    project.appLibraryPath = library;
    return project;
}

// Registered in place of a real launcher: it notes the address and reports success, so nothing is
// opened.
struct RecordingLauncher : UrlLauncher {
    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url.toString());
        return true;
    }
    QStringList opened;
};

} // namespace

TEST(EngineProject, LaysOutTheRootFolder)
{
    struct Case {
        QString root;
        QString programDir;
        QString rootPath;
    };
    // A relative root is joined to the program folder and tidied, so "./data/../data" under /opt/q
    // gives /opt/q/data. An absolute root ignores the program folder, and a trailing slash is not
    // doubled.
    const Case cases[] = {
        {"data", "/opt/quorvane", "/opt/quorvane/data"},
        {"data", "/opt/quorvane/", "/opt/quorvane/data"},
        {"/elsewhere/data", "/opt/quorvane", "/elsewhere/data"},
        {"./data/../data", "/opt/q", "/opt/q/data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        const auto project = EngineProject::fromRoot(c.root, c.programDir);
        EXPECT_EQ(project.assetsPath, c.rootPath + "/app_assets");
        EXPECT_EQ(project.icuDataPath, c.rootPath + "/icudtl.dat");
        EXPECT_EQ(project.appLibraryPath, c.rootPath + "/" + EngineProject::appLibraryFileName());
        EXPECT_TRUE(project.entryPointName.isEmpty());
        EXPECT_TRUE(project.entryArguments.isEmpty());
    }
#ifndef Q_OS_WIN
    EXPECT_EQ(EngineProject::appLibraryFileName(), "libapp.so");
#endif
}

TEST(Engine, RefusesLibrariesThatCannotStart)
{
    QTemporaryDir dir;
    QFile notALibrary(dir.filePath("libapp.so"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    // Closed before the engine looks at it, so that the text is on disk and the file fails as a
    // library, not as an empty file.
    notALibrary.close();

    struct Case {
        const char *name;
        QString library;
        QString entry;
        QString messagePart;
    };
    // An empty entry name stands for the default, ostrand_app_entry. The last case gets its 3 from
    // the failing fixture, whose entry returns that status.
    const Case cases[] = {
        {"missing file", dir.filePath("absent/libapp.so"), {}, "missing"},
        {"not a library", dir.filePath("libapp.so"), {}, "cannot be loaded"},
        {"no entry", FIXTURE_NO_ENTRY_PATH, {}, "has no entry ostrand_app_entry"},
        {"named entry absent", FIXTURE_OK_PATH, "no_such_entry", "has no entry no_such_entry"},
        {"entry reports failure", FIXTURE_FAILS_PATH, {}, "status 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto project = projectFor(c.library);
        project.entryPointName = c.entry;
        Engine engine(project);
        QString message;
        EXPECT_FALSE(engine.run(&message));
        EXPECT_TRUE(message.contains(c.messagePart)) << message.toStdString();
        EXPECT_EQ(engine.rootView(), nullptr);
    }
}

TEST(Engine, StartsTheAppWhichSetsItsRootViewAndUsesTheEngine)
{
    auto project = projectFor(FIXTURE_OK_PATH);
    project.entryArguments = QStringList{"--one", "zwei"};
    Engine engine(project);
    auto launcher = std::make_shared<RecordingLauncher>();
    // Registered before run(), because the fixture app asks for the launcher inside its entry and
    // skips the call if there is none.
    engine.plugins().registerPlugin<UrlLauncher>(launcher);
    int viewChanged = 0;
    // Connected before run() as well, since the root view is set while the entry runs.
    QObject::connect(&engine, &Engine::rootViewChanged, [&viewChanged](QWidget *) { ++viewChanged; });

    QString message;
    ASSERT_TRUE(engine.run(&message)) << message.toStdString();
    ASSERT_NE(engine.rootView(), nullptr);
    EXPECT_EQ(engine.rootView()->objectName(), "fixture-root");
    EXPECT_EQ(viewChanged, 1);
    // The app took the platform service by its interface.
    EXPECT_EQ(launcher->opened, QStringList{"fixture://started"});
    // The app's channel answers on the engine's messenger.
    MethodChannel channel(engine.messenger(), "fixture.echo");
    // The arguments went from the project through the engine to the app, whose handler returns
    // them as a list in the same order.
    EXPECT_EQ(testsupport::await(channel.invokeMethod("arguments")),
              MethodResult::success(EncodableList{"--one", "zwei"}));
    EXPECT_TRUE(testsupport::await(channel.invokeMethod("other")).isNotImplemented());

    // The entry is called once per engine.
    EXPECT_FALSE(engine.run(&message));
    EXPECT_TRUE(message.contains("already"));
}

TEST(Engine, OwnsTheRootViewEvenWhenReparented)
{
    // Turns null when the widget is deleted, which is how the test observes ownership.
    QPointer<QWidget> view;
    {
        Engine engine(projectFor(FIXTURE_OK_PATH));
        ASSERT_TRUE(engine.run());
        view = engine.rootView();
        // Declared after the engine and so destroyed before it; a child left in this window would
        // be deleted by the window.
        QWidget hostWindow;
        view->setParent(&hostWindow);
        hostWindow.show();
        // Replacing the root view deletes the old one.
        auto *replacement = new QWidget;
        engine.setRootView(replacement);
        EXPECT_TRUE(view.isNull());
        // From here on the pointer follows the replacement.
        view = replacement;
        replacement->setParent(&hostWindow);
        hostWindow.setParent(nullptr);
        // With no parent left, the engine is the one remaining owner that can delete the view at
        // the end of the scope.
        view->setParent(nullptr);
    }
    EXPECT_TRUE(view.isNull());
}
