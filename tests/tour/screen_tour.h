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
class PortSet;
class SelectWidget;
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
    // Opens the page of the menu entry as the operator does, by a click on the entry in the side
    // menu; false (with a failure) when the menu does not then show the page as the open one.
    bool openFromMenu(SystemParameterNavigation *nav, int index);
    // Every tab of every tab bar on the page (the pill tabs of the settings pages and the
    // device list, the module buttons of the port settings) as a stop of its own.
    void tabStops(QWidget *page, const QString &prefix);
    // A long page scrolled down a screen at a time, each screen a stop.
    void scrollStops(QWidget *page, const QString &prefix);
    // The Wi-Fi module of the port settings with each enterprise security choice picked in its
    // select box, and the certificate dialog its button opens.
    void certificateStops(SystemParameterNavigation *nav, const QString &prefix);
    // Picks the choice at `row` of the select box as the operator does: a click on the box, then
    // on the choice in its list (a picture of the open list first when `listStop` is given).
    bool pickChoice(SelectWidget *select, int row, const QString &listStop);
    // Switches Wi-Fi on in the shown Wi-Fi module, by its radio button.
    bool switchWifiOn(PortSet *ports);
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
