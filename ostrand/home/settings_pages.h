#pragma once
// How the settings navigation gets its pages: a factory builds the page of each menu entry once,
// when the navigation starts. The program uses defaultSettingsPages() (every real page); tests
// give the navigation small pages of their own.
#include <QString>
#include <QWidget>

#include <functional>

struct SettingsPage {
    // The page shown for the entry; nullptr leaves an empty place (a page not built yet).
    QWidget *widget = nullptr;
    // Starts the page's automatic read (the basic and port settings pages); empty for the
    // others. Called by the navigation after the next frame once the entry was chosen.
    std::function<void()> triggerAutoRead;
    // The page shows what the model configuration of its batch offers (it reads the selected
    // configuration when it is built): the navigation builds it anew when it is shown, or is
    // showing, under another configuration than the one it was built with.
    bool followsModel = false;
};

// Builds the page of the entry `index` named `name` (see navigation_menu.h). `shell` is the
// navigation widget: it is the parent of the page and provides what the pages share (the
// parameter type state holder).
using SettingsPageFactory = std::function<SettingsPage(int index, const QString &name, QWidget *shell)>;

// The real pages of every entry.
SettingsPageFactory defaultSettingsPages();
