// Quorvane Utility: starts the print service, opens the main window with the engine running
// the app, answers the app's service-control calls and runs the event loop.
#include "common/host_main.h"
#include "common/host_platform.h"
#include "engine/application.h"
#include "engine/engine_project.h"
#include "host_window.h"
#include "session_bus_opening.h"

#include <QFile>
#include <QMessageBox>
#include <QThread>

#include <iostream>

int main(int argc, char **argv)
{
    // The font configuration takes the longest of what can start before the application
    // object; the first text laid out finds it read.
    host_platform::FontConfigurationReading fontConfiguration;
    const std::string executableDir = host_platform::GetExecutableDirectory();
    auto project = engine::EngineProject::fromRoot(QStringLiteral("data"), QString::fromStdString(executableDir));
    // The app library loads beside the start of the print service and of the application
    // object. Qt takes the first thread it meets for the GUI thread: this one.
    QThread::currentThread();
    host_platform::LibraryPreload preload(QFile::encodeName(project.appLibraryPath).toStdString());
    host_platform::StartPrintService(executableDir);
    host_platform::PrepareConsole();
    host_platform::ComApartment com;

    // Event delivery keeps going past an exception; the app routes it to its error hooks.
    engine::Application app(argc, argv);
    SessionBusOpening sessionBus;
    const QString productName = QString::fromUtf8(host_main::kProductName);
    QApplication::setApplicationName(productName);

    for (const auto &argument : host_platform::GetCommandLineArguments())
        project.entryArguments << QString::fromStdString(argument);

    preload.Wait();
    EngineHostWindow window(project, executableDir);
    const QString title =
        QString::fromStdU16String(host_main::WindowTitle(host_main::ReadTitleVersion(executableDir)));
    QString error;
    if (!window.Create(title, QPoint(10, 10), QSize(1366, 860), &error)) {
        std::cerr << error.toStdString() << std::endl;
        QMessageBox::critical(nullptr, productName, error);
        return 1;
    }
    return app.exec();
}
