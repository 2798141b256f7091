#pragma once
// SystemParameterNavigation: the screen after login (route "system_setting"). The side menu
// (MenuList) on the left and, filling the rest, one page per menu entry, of which one is shown.
// Every page is built once, when the screen is made, and kept while it lives.
//
// The screen follows the batch of connected devices (HttpApi::connectPrinterCount): it selects
// the model configuration when the batch stops being empty, reads the first printer's
// resolution into HttpApi::connectedPrinterDpi, announces changes of the batch size on
// HttpApi::batchIdsListChanged (not the first size it sees), recomputes the menu, and goes back
// to the device list when the batch becomes empty. Sizes are handled one at a time, in the
// order they arrive (a size that arrives during a resolution read waits for it). A model
// chosen without a printer (HttpApi::readPrinterConfigCount) becomes the selected configuration
// at once and the menu shows what that model offers until the next redraw of the screen.
//
// A page that follows the model (SettingsPage::followsModel) is built anew, in its place, when it
// is shown under another selected configuration than the one it was built with, and at once
// when the configuration changes while it is the shown page; what it had under way ends with
// the old page, as at logout. The other pages are kept for the whole life of the screen.
//
// It provides one ParameterTypeBloc to its pages (a direct child of this widget). All on the
// GUI thread; nothing here shows a message of its own.
#include "core/request/broadcast_stream.h"
#include "home/navigation_menu.h"
#include "home/settings_pages.h"
#include "ui_kit/menu_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <deque>
#include <optional>

class ParameterTypeBloc;
class QStackedWidget;

class SystemParameterNavigation : public QWidget {
    Q_OBJECT
public:
    // With the real pages.
    explicit SystemParameterNavigation(QWidget *parent = nullptr);
    // With the pages of a factory (tests).
    explicit SystemParameterNavigation(SettingsPageFactory factory, QWidget *parent = nullptr);
    ~SystemParameterNavigation() override;

    // Recomputes the visible entries with the connected rule (navigation_menu.h) from the last
    // batch size, the selected configuration and the logged-in account.
    void updateMenuMap();
    // Selects the configuration of the model (none when it has no entry) and recomputes the
    // visible entries with the without-printer rule.
    void updateMenuMapWithoutConnect(const QString &model);

    // A tap on the menu entry of this index: shows its page; for the basic and port settings it
    // starts the page's automatic read after the next frame.
    void onMenuSelect(int index);

    const QList<MenuMap> &menuAllList() const { return _menuAll; }
    const QList<MenuMap> &visibleMenus() const { return _visible; }
    QStringList visibleNames() const;
    int selectedIndex() const { return _selectedIndex; }
    int currentPageIndex() const;
    int lastConnectedCount() const { return _connectedCount; }
    MenuList *menuList() const { return _menu; }
    ParameterTypeBloc *parameterTypeBloc() const { return _parameterType; }
    // The page of the entry. Pages are built when first shown (the device list at once) and
    // kept; asking for one that was not shown yet builds it now.
    QWidget *page(int index) const;
    bool pageBuilt(int index) const { return index >= 0 && index < _built.size() && _built.at(index); }
    // Batch sizes received and not yet handled (the one being handled included).
    int pendingCounts() const { return int(_pendingCounts.size()) + (_handlingCount ? 1 : 0); }

private:
    void build(const SettingsPageFactory &factory);
    void onCount(int count);
    void onModel(const QString &model);
    // Every redraw of the screen recomputes the menu with the connected rule.
    void redrawShell();
    void redrawMenu();
    void showPage(int index);
    // Builds the page of the entry unless it was built already (it takes its place in the view).
    void ensurePage(int index) const;
    // Builds the page of the entry anew when it follows the model and the selected configuration
    // is not the one it was built with.
    void renewIfModelChanged(int index);
    // The same for the shown page, after the selection changed.
    void renewShownPage();
    // Puts a newly made page into the place of the entry, dropping what stood there.
    void install(int index, SettingsPage page) const;
    static QCoro::Task<void> handleCounts(QPointer<SystemParameterNavigation> self);
    static QCoro::Task<void> handleCount(QPointer<SystemParameterNavigation> self, int count);

    QList<MenuMap> _menuAll;
    QList<MenuMap> _visible;
    SettingsPageFactory _factory;
    mutable QList<SettingsPage> _pages;
    mutable QList<bool> _built;
    // The selected configuration each page was built with.
    mutable QList<std::optional<nlohmann::ordered_json>> _builtFor;
    int _selectedIndex = 0;
    int _connectedCount = -1;
    std::deque<int> _pendingCounts;
    bool _handlingCount = false;
    MenuList *_menu = nullptr;
    QStackedWidget *_pageView = nullptr;
    ParameterTypeBloc *_parameterType = nullptr;
    StreamSubscription _countListener;
    StreamSubscription _modelListener;
};
