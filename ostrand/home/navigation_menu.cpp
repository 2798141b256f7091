/*
 * Holds the table of menu entries and works out which entry names are offered for a configuration,
 * a device count and the edit right. The name rules return an ordered list of strings, which
 * entriesOf then resolves against the table, so both must spell a name exactly alike, capitals
 * included ("AutoSet"). The two public rules share one helper and differ in the flags they pass to
 * it.
 */
#include "home/navigation_menu.h"

namespace navigation_menu {

QList<MenuMap> menuAll()
{
    struct Def {
        const char *name;
        const char *icon;
    };
    // A row's position becomes its entry index, so the order must follow PageIndex: "portSet" is
    // the fifth row and gets 4. A forgotten row still compiles and leaves null pointers.
    static const Def defs[pageCount] = {
        {"deviceList", "home"}, {"printerInfo", "info"},   {"basicSet", "set"},  {"functionTest", "test"},
        {"portSet", "interface"}, {"advancedSet", "advance"}, {"adminTools", "tool"}, {"logs", "logs"},
        {"AutoSet", "home"},    {"help", "about"},         {"user", "about"},
    };
    QList<MenuMap> out;
    for (int i = 0; i < pageCount; ++i) {
        const QString icon = QString::fromLatin1(defs[i].icon);
        out.append({QString::fromLatin1(defs[i].name), QStringLiteral("assets/svg/") + icon + QStringLiteral(".svg"),
                    QStringLiteral("assets/svg/") + icon + QStringLiteral("_on.svg"), i, nullptr});
    }
    return out;
}

bool isEnabled(const Json &config, std::initializer_list<const char *> path)
{
    const Json *node = &config;
    for (const char *key : path) {
        if (!node->is_object())
            return false;
        const auto it = node->find(key);
        if (it == node->end())
            return false;
        node = &*it;
    }
    // The type is tested first because get<bool>() throws on anything else; 1 or "true" therefore
    // counts as not enabled.
    return node->is_boolean() && node->get<bool>();
}

namespace {

QStringList names(const std::optional<Json> &config, bool offerSettings, bool singleDevice, bool mayEdit)
{
    QStringList out{QStringLiteral("user"), QStringLiteral("deviceList")};
    if (offerSettings && config) {
        const Json &c = *config;
        if (singleDevice && (isEnabled(c, {"PrinterInfoConfig", "PrinterInfoList", "IsEnable"}) ||
                             isEnabled(c, {"PrinterInfoConfig", "PrinterStatusParam", "IsEnable"})))
            out << QStringLiteral("printerInfo");
        if (isEnabled(c, {"BasicSettingConfig", "IsEnable"}))
            out << QStringLiteral("basicSet");
        if (isEnabled(c, {"FunctionParam", "IsEnable"}))
            out << QStringLiteral("functionTest");
        if (isEnabled(c, {"ConnectSettingConfig", "IsEnable"}))
            out << QStringLiteral("portSet");
        if (isEnabled(c, {"UpdateParam", "IsEnable"}) || isEnabled(c, {"FileParam", "WebFileDownloadParam", "IsEnable"}))
            out << QStringLiteral("advancedSet");
        // Needs no switch of its own. Two devices, the edit right and only the basic settings
        // enabled give user, deviceList, basicSet, adminTools, AutoSet, logs, help.
        out << QStringLiteral("adminTools");
    }
    // The automatic settings write to devices: only for an account with the edit right.
    if (mayEdit)
        out << QStringLiteral("AutoSet");
    out << QStringLiteral("logs") << QStringLiteral("help");
    return out;
}

} // namespace

QStringList connectedNames(const MenuInput &input)
{
    // A count of -1 (none seen) fails the test just as 0 does.
    return names(input.config, input.connectedCount > 0 && input.mayEdit, input.connectedCount == 1, input.mayEdit);
}

QStringList withoutConnectNames(const std::optional<Json> &config, bool mayEdit)
{
    return names(config, true, true, mayEdit);
}

QList<MenuMap> entriesOf(const QStringList &names, const QList<MenuMap> &all)
{
    QList<MenuMap> out;
    for (const QString &name : names)
        for (const MenuMap &entry : all)
            if (entry.name == name) {
                out.append(entry);
                // The first match wins, so a name yields at most one entry.
                break;
            }
    return out;
}

} // namespace navigation_menu
