/*
 * Turns a route name into a page. Screens put factories into one process-wide table, and
 * generateRoute looks the name up there, falling back to a plain labelled page, so a screen has to
 * be registered before its route is generated. The shell's navigator is kept here too, behind a
 * weak pointer.
 */
#include "core/router/unit_router.h"


#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QHash<QString, UnitRouter::PageFactory> &factories()
{
    // Built at first use, so a registration made during static initialisation elsewhere finds a
    // ready table.
    static QHash<QString, UnitRouter::PageFactory> table;
    return table;
}

// Turns null when the navigator is destroyed, so globalNavKey() then gives null and callers have
// to test for it.
QPointer<Navigator> g_navigator;

QWidget *placeholderPage(const QString &objectName, const QString &text)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("routeText"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}
} // namespace

namespace UnitRouter {

void registerPage(const QString &name, PageFactory factory) { factories().insert(name, std::move(factory)); }

PageRoute generateRoute(const QString &name)
{
    static const QHash<QString, QString> pageNames{
        {kLogin, QStringLiteral("LoginPage")},
        {kHomeShop, QStringLiteral("HomePage")},
        {kSystemSetting, QStringLiteral("SystemParameterNavigation")},
    };
    for (const QString &known : {kLogin, kHomeShop, kSystemSetting}) {
        if (name != known)
            continue;
        // A known name without a factory still counts as defined: "login" then shows a page
        // reading "LoginPage".
        const auto factory = factories().value(known);
        QWidget *page = factory ? factory() : placeholderPage(pageNames.value(known), pageNames.value(known));
        return {known, page, true};
    }
    // The English text is the system's own; it is shown as written.
    return {name, placeholderPage(QStringLiteral("UnknownRoutePage"), QStringLiteral("No route defined for ") + name), false};
}

} // namespace UnitRouter

namespace Constant {
Navigator *globalNavKey() { return g_navigator; }
void setGlobalNavigator(Navigator *navigator) { g_navigator = navigator; }
} // namespace Constant
