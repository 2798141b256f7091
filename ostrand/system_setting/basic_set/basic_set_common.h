#pragma once
// The basic settings area of the settings navigation: a search box over every page, the tab
// row (one tab per basic settings block of the model in use) and the pages, stacked so that
// only the chosen one shows while the others keep their values.
//
// The navigation builds the area once and calls state()->triggerCurrentPageAutoRead() each
// time the operator opens it; choosing a tab does the same. When the batch size becomes 1
// (the navigation's HttpApi::batchIdsListChanged), the pages are replaced by new, empty ones
// and the first tab is shown. Everything runs on the GUI thread.
#include "core/request/broadcast_stream.h"
#include "system_setting/basic_set/basic_set_tab_bar.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class BasicSet;
class BasicSetState;
class QStackedWidget;

class BasicSetCommonState : public QObject {
    Q_OBJECT
public:
    // The pages are created inside pageStack.
    BasicSetCommonState(QStackedWidget *pageStack, QObject *parent = nullptr);
    ~BasicSetCommonState() override;

    int basicShowIndex = 0;
    QList<BasicSetTab> validBasicGroup;
    // Page number -> that page (its state is page->state()); refilled by initBasicPages.
    QMap<int, QPointer<BasicSet>> pageKeys;
    QList<QPointer<BasicSet>> basicSetPages;
    QString language;

    // Asks the shown page to read automatically (see BasicSetState::triggerReadCurrentBasicSet).
    void triggerCurrentPageAutoRead();
    // Replaces the pages by new, empty ones, one per page number in use.
    void initBasicPages();
    // The tabs of the page numbers in use.
    QList<BasicSetTab> getGroup() const;
    // A tab was tapped: show it, read it automatically, redraw.
    void chooseTab(int index);
    // The state of the page of a page number, nullptr when there is none.
    BasicSetState *pageState(int pageNumber) const;
    // The page numbers the pages were created for.
    std::vector<int> pageNumbersOfPages() const;

    void onBatchListChanged(int size);

signals:
    // The container is to be drawn again.
    void changed();

private:
    QStackedWidget *_pageStack;
    StreamSubscription _batchListener;
    StreamSubscription _modelListener;
};

class BasicSetCommon : public QWidget {
    Q_OBJECT
public:
    explicit BasicSetCommon(QWidget *parent = nullptr);

    BasicSetCommonState *state() const { return _state; }
    BasicSetTabBar *tabBar() const { return _tabBar; }
    // The page shown now, nullptr when none is.
    BasicSet *currentPage() const;

    // Draws the container from its state.
    void redraw();

private:
    BasicSetCommonState *_state;
    BasicSetTabBar *_tabBar;
    QStackedWidget *_stack;
    QWidget *_noPage;
};
