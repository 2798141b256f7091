#pragma once
// The screen tour: drives the running program through its screens (login, database dialog,
// every menu page with two printers and with one, the dialogs the pages open, result dialogs,
// a toast and the loading overlay) and at each stop saves a picture of the display and, when
// asked, runs the layout check.
#include "layout_check.h"

#include <QDir>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class DeviceList;
class SystemParameterNavigation;

namespace tour {

struct TourOptions {
    QString outDir;    // where the pictures go
    bool check = false;
};

class ScreenTour {
public:
    ScreenTour(QWidget *mainWindow, TourOptions options);

    // Runs the whole tour; false when a step could not be reached (the failures say which).
    bool run();

    int stops() const { return _stops; }
    const QStringList &failures() const { return _failures; }

private:
    // A picture of the display and the check, named after the stop.
    void stop(const QString &name);
    // Waits for the program to be quiet: no loading overlay, no window coming or going.
    void settle(int quietMs = 250);
    // A page is sliding in or out.
    bool sliding() const;
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000);
    QImage screen() const;
    // The dialogs shown now, topmost last.
    static QList<QWidget *> openWindows();
    // Closes the windows opened since `before` as an operator would (result dialogs by their
    // button), and waits until they are gone.
    void closeWindowsBut(const QList<QWidget *> &before);
    void note(const QString &failure);

    bool login();
    void loginStops();
    void deviceListStops(DeviceList *list);
    void pageStops(SystemParameterNavigation *nav, const QString &prefix, bool explore);
    // Presses every distinct button of the page once; a dialog it opens is a stop.
    void explorePage(SystemParameterNavigation *nav, int index, const QString &prefix);
    void feedbackStops();

    SystemParameterNavigation *navigation() const;
    DeviceList *deviceList() const;

    QPointer<QWidget> _main;
    TourOptions _options;
    int _stops = 0;
    QStringList _failures;
};

} // namespace tour
