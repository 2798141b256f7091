#pragma once
// The layout check of one screen: every visible text fits the space it is drawn in, no widget
// reaches outside its parent or its window, widgets laid out side by side do not overlap, and
// every dialog shows a titled frame over a barrier that dims the window beneath it.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tour {

struct Finding {
    QString widget;   // the widget, as a path of class and object names and its text
    QString problem;  // what is wrong, with the overflow in pixels
};

// Checks every visible top-level window of the application. `screen` is what the display shows
// (the root window's picture, null when it cannot be read); `mainWindow` the program's window.
QList<Finding> checkWindows(QWidget *mainWindow, const QImage &screen);

// A short name of a widget for a report: its class, object name and text.
QString describe(const QWidget *widget);

} // namespace tour
