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
#include "devices/device_group.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class BasicSet;
class BasicSetState;
class DraggableTabBar;
class InputWidget;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SvgIcon;

// One parameter found by the search.
struct SearchResult {
    int pageNumber = 0;
    int tabIndex = 0;
    QString pageTitle;
    QString fieldKey;
    QString fieldLabel;
    bool operator==(const SearchResult &) const = default;
};

class BasicSetCommonState : public QObject {
    Q_OBJECT
public:
    // The pages are created inside pageStack.
    BasicSetCommonState(QStackedWidget *pageStack, QObject *parent = nullptr);
    ~BasicSetCommonState() override;

    int basicShowIndex = 0;
    // The tabs: id = page number, name = page title, type 0, no rows.
    QList<Group> validBasicGroup;
    // Page number -> that page (its state is page->state()); refilled by initBasicPages.
    QMap<int, QPointer<BasicSet>> pageKeys;
    QList<QPointer<BasicSet>> basicSetPages;
    QString language;
    // The search: the box's text, what was found, and the wait before searching.
    QString searchText;
    QList<SearchResult> searchResults;
    QTimer *searchDebounce;

    // Asks the shown page to read automatically (see BasicSetState::triggerReadCurrentBasicSet).
    void triggerCurrentPageAutoRead();
    // Replaces the pages by new, empty ones, one per page number in use.
    void initBasicPages();
    // The tabs of the page numbers in use.
    QList<Group> getGroup() const;
    // A tab was tapped: show it, read it automatically, redraw.
    void chooseTab(int index);
    // The state of the page of a page number, nullptr when there is none.
    BasicSetState *pageState(int pageNumber) const;
    // The page numbers the pages were created for.
    std::vector<int> pageNumbersOfPages() const;

    void onBatchListChanged(int size);

    // The search box's whole text after every change: the text is searched once it has stayed
    // unchanged for 300 ms; the empty text clears the results at once.
    void _onSearchChanged(const QString &text);
    // Every shown parameter of every page whose label holds the query (ignoring case), in tab
    // and row order. Hidden parameters and pages that have not parsed their items are left out.
    void _performSearch(const QString &query);
    // Shows the result's tab and highlights its row (a toast when the row is hidden now).
    void _jumpToField(const SearchResult &result);

signals:
    // The container is to be drawn again.
    void changed();

private:
    // Whether a page is writing (the pages are then not replaced until it ends).
    bool writeRunning() const;
    bool _rebuildAfterWrite = false;
    QStackedWidget *_pageStack;
    QString _pendingQuery;
    StreamSubscription _batchListener;
    StreamSubscription _modelListener;
};

class BasicSetCommon : public QWidget {
    Q_OBJECT
public:
    explicit BasicSetCommon(QWidget *parent = nullptr);

    BasicSetCommonState *state() const { return _state; }
    DraggableTabBar *tabBar() const { return _tabBar; }
    InputWidget *searchInput() const { return _searchInput; }
    QWidget *searchClear() const { return _searchClear; }
    // The result panel shown now, nullptr while the search text is empty.
    QWidget *searchResultsPanel() const { return _resultsPanel; }
    // The page shown now, nullptr when none is.
    BasicSet *currentPage() const;

    // Draws the container from its state.
    void redraw();

private:
    QWidget *_buildGlobalSearchBox();
    QWidget *_buildSearchResultsPanel();

    BasicSetCommonState *_state;
    InputWidget *_searchInput = nullptr;
    QWidget *_searchClear = nullptr;
    QVBoxLayout *_column;
    QWidget *_resultsPanel = nullptr;
    DraggableTabBar *_tabBar;
    QStackedWidget *_stack;
    QWidget *_noPage;
};
