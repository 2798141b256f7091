/*
 * Runs the settings shell: printer counts and model choices arrive from HttpApi streams, taps from
 * the menu, and each path ends in choosing a page, renewing it or redrawing the menu. An entry's
 * position is shared by _menuAll, _pages, _built, _builtFor and the stacked view, so these must
 * stay aligned. Pages start as empty places and are swapped in by install. Counts go through a
 * queue drained by one coroutine, which stores a size only after its resolution read; model
 * choices skip the queue.
 */
#include "home/system_parameter_navigation.h"

#include "core/request/http_api.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/batch_config.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "orm/current_user.h"
#include "system_setting/parameter_type/parameter_type_bloc.h"
#include "ui_kit/form/system_menu.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QStackedWidget>
#include <QTimer>

#include <exception>

SystemParameterNavigation::SystemParameterNavigation(QWidget *parent)
    : SystemParameterNavigation(defaultSettingsPages(), parent)
{
}

SystemParameterNavigation::SystemParameterNavigation(SettingsPageFactory factory, QWidget *parent) : QWidget(parent)
{
    build(factory);
}

SystemParameterNavigation::~SystemParameterNavigation()
{
    // Both listeners capture this, so they are cancelled before the members they use are
    // destroyed.
    _countListener.cancel();
    _modelListener.cancel();
}

void SystemParameterNavigation::build(const SettingsPageFactory &factory)
{
    _menuAll = navigation_menu::menuAll();
    // Subscribed before any page is built: a model chosen without a printer is selected here
    // before the pages hear of it.
    _countListener = HttpApi::connectPrinterCount.listen(this, [this](const int &n) { onCount(n); });
    _modelListener = HttpApi::readPrinterConfigCount.listen(this, [this](const QString &m) { onModel(m); });

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The menu starts without entries; redrawShell at the end of build fills it.
    _menu = new MenuList(_selectedIndex, {}, [this](int index) { onMenuSelect(index); }, this);
    _pageView = new QStackedWidget(this);
    row->addWidget(_menu);
    row->addWidget(_pageView, 1);

    // The one holder the pages share; made before them, so a page may look it up while it is
    // being built.
    _parameterType = new ParameterTypeBloc(this);
    // Every entry has its place in the view (position = entry index); a page is built when it is
    // first shown, so that it starts from the batch and the model of that moment (pages read
    // their model's configuration when they are built), and is kept from then on.
    _factory = factory;
    for (int i = 0; i < _menuAll.size(); ++i) {
        // An empty widget holds the position, so that inserting a real page later does not shift
        // the other entries.
        auto *place = new QWidget(this);
        _pageView->addWidget(place);
        _pages.append(SettingsPage{place, {}});
        _built.append(false);
        _builtFor.append(std::nullopt);
    }
    ensurePage(0);
    _pageView->setCurrentIndex(0);
    redrawShell();
}

void SystemParameterNavigation::ensurePage(int index) const
{
    // An index outside the list is ignored, and a page already built is never built twice here.
    if (index < 0 || index >= _pages.size() || _built.at(index))
        return;
    // page() is const yet may build on demand; the factory needs a non-const parent for the new
    // page.
    auto *self = const_cast<SystemParameterNavigation *>(this);
    const MenuMap &entry = _menuAll.at(index);
    // Recorded before the factory runs: should building the page change the selection, the page
    // counts as outdated the next time it is checked.
    _builtFor[index] = system_config::batchPrinterConfig();
    SettingsPage page = _factory ? _factory(entry.index, entry.name, self) : SettingsPage{};
    // Set even when the factory gave no widget, so it is not asked again on each showing. If the
    // factory throws, the flag stays false and the next showing tries again.
    _built[index] = true;
    if (page.widget)
        install(index, std::move(page)); // otherwise the empty place stays
}

void SystemParameterNavigation::install(int index, SettingsPage page) const
{
    QWidget *old = _pages.at(index).widget;
    // Read before the view changes, because inserting and removing widgets both move the current
    // index.
    const bool current = _pageView->currentIndex() == index;
    // The new page goes in before the old one leaves. For index 2, the new page takes position 2
    // and pushes the old one to 3 and its followers up by one; removing the old one brings the
    // followers back to their own positions.
    _pageView->insertWidget(index, page.widget);
    if (old) {
        _pageView->removeWidget(old);
        old->hide();
        // Deletion waits for the event loop, since the old page may still be on the call stack
        // that led here.
        old->deleteLater();
    }
    if (current)
        _pageView->setCurrentIndex(index);
    // _menuAll is not mutable like the page lists, hence the cast.
    const_cast<SystemParameterNavigation *>(this)->_menuAll[index].page = page.widget;
    _pages[index] = std::move(page);
}

void SystemParameterNavigation::renewIfModelChanged(int index)
{
    if (index < 0 || index >= _pages.size() || !_built.at(index) || !_pages.at(index).followsModel)
        return;
    // Configurations are compared by content, so selecting the same model again keeps the page and
    // what the user entered in it.
    if (_builtFor.at(index) == system_config::batchPrinterConfig())
        return;
    const MenuMap &entry = _menuAll.at(index);
    LogUtils::d(QStringLiteral("menu page ") + entry.name + QStringLiteral(" rebuilt for the selected model"));
    _builtFor[index] = system_config::batchPrinterConfig();
    SettingsPage page = _factory(entry.index, entry.name, this);
    // The empty place still follows the model, so a later model that does offer this page gets it
    // built.
    if (!page.widget) {
        // The entry has no page under this model: an empty place stands for it.
        page = SettingsPage{new QWidget(this), {}, true};
    }
    install(index, std::move(page));
}

void SystemParameterNavigation::renewShownPage() { renewIfModelChanged(_pageView->currentIndex()); }

QStringList SystemParameterNavigation::visibleNames() const
{
    QStringList out;
    for (const MenuMap &entry : _visible)
        out << entry.name;
    return out;
}

int SystemParameterNavigation::currentPageIndex() const { return _pageView->currentIndex(); }

QWidget *SystemParameterNavigation::page(int index) const
{
    ensurePage(index);
    return index >= 0 && index < _pages.size() ? _pages.at(index).widget : nullptr;
}

void SystemParameterNavigation::updateMenuMap()
{
    const auto &account = orm::currentUser();
    navigation_menu::MenuInput input;
    input.connectedCount = _connectedCount;
    input.config = system_config::batchPrinterConfig();
    // Without a logged-in account this is false, and the menu is computed as for a user who may
    // not edit.
    input.mayEdit = account && account->editFlag == 1;
    _visible = navigation_menu::entriesOf(navigation_menu::connectedNames(input), _menuAll);
}

void SystemParameterNavigation::updateMenuMapWithoutConnect(const QString &model)
{
    // Must come first: the rule below reads the configuration this call selects.
    system_config::getBatchPrinterConfigWithoutConnect(model);
    const auto &account = orm::currentUser();
    _visible = navigation_menu::entriesOf(navigation_menu::withoutConnectNames(system_config::batchPrinterConfig(),
                                                                               account && account->editFlag == 1),
                                          _menuAll);
}

void SystemParameterNavigation::redrawShell()
{
    updateMenuMap();
    _menu->setSelectedIndex(_selectedIndex);
    redrawMenu();
}

void SystemParameterNavigation::redrawMenu() { _menu->setMenus(_visible); }

void SystemParameterNavigation::showPage(int index)
{
    // A page built by this call already matches the selected configuration, so the renewal after
    // it only acts on pages built earlier.
    ensurePage(index);
    renewIfModelChanged(index);
    _selectedIndex = index;
    _pageView->setCurrentIndex(index);
}

void SystemParameterNavigation::onMenuSelect(int index)
{
    if (index < 0 || index >= _pages.size())
        return;
    showPage(index);
    if (index != navigation_menu::basicSet && index != navigation_menu::portSet)
        return;
    // After the next frame, so that the shown page is laid out before it reads.
    QPointer<SystemParameterNavigation> self(this);
    QTimer::singleShot(0, this, [self, index] {
        if (!self)
            return;
        // Looked up when the timer fires, so a page renewed meanwhile supplies its own trigger.
        // The copy keeps the callable alive even if running it replaces the page.
        const auto trigger = self->_pages.at(index).triggerAutoRead;
        if (trigger)
            guarded(trigger);
    });
}

void SystemParameterNavigation::onModel(const QString &model)
{
    // The configuration is selected first, as the page renewal compares against it. redrawMenu is
    // used instead of redrawShell, which would recompute the entries with the connected rule.
    updateMenuMapWithoutConnect(model);
    renewShownPage();
    redrawMenu();
}

void SystemParameterNavigation::onCount(int count)
{
    // If 2 arrives while the read for 1 is suspended, it is only queued; the running loop takes it
    // afterwards. A second loop would let the two sizes interleave.
    _pendingCounts.push_back(count);
    if (_handlingCount)
        return;
    _handlingCount = true;
    spawn(handleCounts(QPointer<SystemParameterNavigation>(this)));
}

// Static with a QPointer, because the coroutine can outlive the screen; self is checked again
// after each wait.
QCoro::Task<void> SystemParameterNavigation::handleCounts(QPointer<SystemParameterNavigation> self)
{
    while (self && !self->_pendingCounts.empty()) {
        const int count = self->_pendingCounts.front();
        // Removed before it is handled, so a size whose handling throws is dropped and the loop
        // goes on with the next one.
        self->_pendingCounts.pop_front();
        try {
            co_await handleCount(self, count);
        } catch (const std::exception &e) {
            LogUtils::d(QStringLiteral("menu 监听打印机数量变化 error: ") + QString::fromUtf8(e.what()));
        }
    }
    // Nothing suspends between finding the queue empty and clearing the flag, so no size can be
    // left waiting without a loop.
    if (self)
        self->_handlingCount = false;
}

QCoro::Task<void> SystemParameterNavigation::handleCount(QPointer<SystemParameterNavigation> self, int n)
{
    // -1 means no size was seen yet. From -1 to 2, a configuration is selected and the resolution
    // read, with no announcement; from 2 to 3, the change is announced and the resolution read,
    // but the configuration stays; from 3 to 0, the change is announced and the device list shown.
    const int last = self->_connectedCount;
    LogUtils::d(QStringLiteral("menu 监听打印机数量变化 ((event): %1,_connectedPrinterCount已连接数量为%2").arg(n).arg(last));
    if (last != -1 && last != n)
        HttpApi::batchIdsListChanged.add(n);
    if (last < 1 && n > 0) {
        try {
            system_config::getBatchPrinterConfig();
        } catch (const std::exception &e) {
            // The first device has no row (it left the list meanwhile): no configuration is
            // selected for it; the size is still recorded and the menu recomputed.
            LogUtils::d(QStringLiteral("menu 监听打印机数量变化 getBatchPrinterConfig: ") + QString::fromUtf8(e.what()));
        }
    }
    if (n == 0) {
        // Before redrawShell, which hands the selected index to the menu.
        self->showPage(navigation_menu::deviceList);
        self->redrawShell();
    }
    if (n >= 1 && n != last) {
        LogUtils::d(QStringLiteral("menu 监听打印机数量变化 实际有变化 _connectedPrinterCount-》%1 event->%2").arg(last).arg(n));
        // The batch may have emptied since this size was queued; the id is then empty and the read
        // is skipped.
        const QString printerId =
            HttpApi::batchIdsList.isEmpty() ? QString() : HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());
        if (!printerId.isEmpty()) {
            // The one point where this function suspends; the screen may be gone when it resumes,
            // so self is tested before its members are touched.
            const QString dpi = co_await system_menu::readDpiByConfig(printerId);
            HttpApi::connectedPrinterDpi = dpi;
            LogUtils::d(QStringLiteral("menu 监听打印机数量变化 connectedPrinterDpi-》") + dpi);
            if (!self)
                co_return;
        } else {
            LogUtils::d(QStringLiteral("menu 监听打印机数量变化 跳过DPI读取：已无可用的打印机ID"));
        }
    }
    // Stored before updateMenuMap, which reads it. The page is renewed after the resolution is in
    // place, so a page built now finds the new value.
    self->_connectedCount = n;
    self->renewShownPage();
    self->updateMenuMap();
    self->redrawMenu();
}
