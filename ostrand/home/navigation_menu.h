#pragma once
// The entries of the settings navigation and the rules that decide which of them the menu
// offers. Pure: the inputs are passed in (the navigation reads them from the shared state).
#include "ui_kit/menu_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace navigation_menu {

using Json = nlohmann::ordered_json;

// Entry index = the page's position in the navigation.
enum PageIndex {
    deviceList = 0,
    printerInfo = 1,
    basicSet = 2,
    functionTest = 3,
    portSet = 4,
    advancedSet = 5,
    adminTools = 6,
    logs = 7,
    autoSet = 8,
    help = 9,
    user = 10,
    pageCount = 11
};

// The eleven entries in index order (name, icon, active icon under "assets/svg/", index;
// no pages yet).
QList<MenuMap> menuAll();

// What the menu rules look at.
struct MenuInput {
    int connectedCount = -1;         // the batch size last seen (-1: none seen yet)
    std::optional<Json> config;      // the selected model configuration
    bool mayEdit = false;            // the logged-in account exists and its edit flag is 1
};

// Connected rule: "user", "deviceList"; then, with a batch (count > 0), a configuration and
// the edit right: "printerInfo" (exactly one device, and the printer information list or the
// status panel enabled), "basicSet", "functionTest", "portSet", "advancedSet" (firmware update,
// or else the web file download), "adminTools"; then "AutoSet" (only with the edit right: the
// automatic settings write to devices), "logs", "help".
QStringList connectedNames(const MenuInput &input);
// Without-printer rule: the same, but the middle group needs only a configuration and
// "printerInfo" needs no count of one ("AutoSet" still needs the edit right).
QStringList withoutConnectNames(const std::optional<Json> &config, bool mayEdit);

// The entries of the names, in the names' order (unknown names are left out).
QList<MenuMap> entriesOf(const QStringList &names, const QList<MenuMap> &all);

// True only when the member at the path exists and is the truth value true.
bool isEnabled(const Json &config, std::initializer_list<const char *> path);

} // namespace navigation_menu
