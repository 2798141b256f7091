/*
 * Keeps the settings container's state and draws it: one page per configuration block, a tab for
 * each, and a search over the labels of the pages. Input and broadcasts change
 * BasicSetCommonState, which emits changed(); BasicSetCommon::redraw() then brings the search box,
 * result panel, tabs and shown page in line with that state. Tabs and pages are matched by
 * position, so basicShowIndex is an index into the page number list and not a page number.
 * Replacing the pages discards their values, which is why a batch shrinking to one printer waits
 * for a running write first.
 */
#include "system_setting/basic_set/basic_set_common.h"

#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/draggable_tab_bar.h"
#include "system_setting/basic_set/basic_set.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/kit_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A widget that runs an action when clicked.
template <typename Base>
class Clickable : public Base {
public:
    // The action comes first because the base class arguments are an open-ended pack, which has to
    // stand last to be deduced.
    template <typename... Args>
    explicit Clickable(std::function<void()> onClick, Args &&...args)
        : Base(std::forward<Args>(args)...), _onClick(std::move(onClick))
    {
        this->setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        Base::mouseReleaseEvent(event);
        // The release counts only while the pointer is still inside the widget, so dragging off
        // before letting go cancels the click.
        if (event->button() == Qt::LeftButton && this->rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

} // namespace

// ---- BasicSetCommonState ------------------------------------------------------------------

BasicSetCommonState::BasicSetCommonState(QStackedWidget *pageStack, QObject *parent)
    : QObject(parent), searchDebounce(new QTimer(this)), _pageStack(pageStack)
{
    // Single shot together with the restart in _onSearchChanged gives one search per typing pause
    // instead of a repeating one.
    searchDebounce->setSingleShot(true);
    connect(searchDebounce, &QTimer::timeout, this, [this] {
        _performSearch(_pendingQuery);
        emit changed();
    });
    language = basic_set::localeText();
    initBasicPages();
    _batchListener = HttpApi::batchIdsListChanged.listen(this, [this](const int &n) { onBatchListChanged(n); });
    // A model chosen for viewing changes the page numbers: the container follows at its redraw.
    _modelListener = HttpApi::readPrinterConfigCount.listen(this, [this](const QString &) { emit changed(); });
}

BasicSetCommonState::~BasicSetCommonState()
{
    // The broadcasts and the timer are stopped first, since their callbacks use members that are
    // about to be destroyed.
    _batchListener.cancel();
    _modelListener.cancel();
    searchDebounce->stop();
}

void BasicSetCommonState::initBasicPages()
{
    // A page already destroyed elsewhere reads as null here, and deleting null does nothing.
    // Deleting a page also takes it out of the stack.
    for (const QPointer<BasicSet> &page : basicSetPages)
        delete page.data();
    basicSetPages.clear();
    pageKeys.clear();
    for (const int n : basic_set::pageNumbers()) {
        auto *page = new BasicSet(n, _pageStack);
        // The list size before the append is the page's tab position, so pages line up ahead of
        // the placeholder the container added earlier. With page numbers 0 and 2, page 0 lands at
        // index 0, page 2 at index 1, and the placeholder moves to 2.
        _pageStack->insertWidget(int(basicSetPages.size()), page);
        pageKeys.insert(n, page);
        basicSetPages.append(page);
        // Carries out a rebuild that onBatchListChanged postponed. When several pages write at
        // once, the ones that end early find writeRunning() still true and leave the rebuild to
        // the last. Passing 1 replays the one-printer case.
        connect(page->state(), &BasicSetState::writeEnded, this, [this] {
            if (_rebuildAfterWrite && !writeRunning())
                onBatchListChanged(1);
        });
    }
}

bool BasicSetCommonState::writeRunning() const
{
    for (const QPointer<BasicSet> &page : basicSetPages)
        if (page && page->state()->writing())
            return true;
    return false;
}

// Read from the live pages and not from the configuration, so that redraw() can compare the two. A
// page destroyed elsewhere is missing from the result, which makes the comparison fail and the
// pages get rebuilt.
std::vector<int> BasicSetCommonState::pageNumbersOfPages() const
{
    std::vector<int> numbers;
    for (const QPointer<BasicSet> &page : basicSetPages)
        if (page)
            numbers.push_back(page->basicIndex());
    return numbers;
}

// Keeps the order of pageNumbers(), the same order initBasicPages() uses, so that tab i belongs to
// page i of basicSetPages.
QList<Group> BasicSetCommonState::getGroup() const
{
    QList<Group> tabs;
    for (const int n : basic_set::pageNumbers())
        tabs.append(Group{n, basic_set::pageTitle(n, language), 0, {}});
    return tabs;
}

BasicSetState *BasicSetCommonState::pageState(int pageNumber) const
{
    // An unknown number yields a null QPointer, so callers get nullptr both for a missing and for
    // a destroyed page.
    const QPointer<BasicSet> page = pageKeys.value(pageNumber);
    return page ? page->state() : nullptr;
}

void BasicSetCommonState::triggerCurrentPageAutoRead()
{
    // Translates the tab position into a page number: with pages 0 and 2, index 1 reads page 2.
    // The range check covers an index chosen while the list was longer.
    const std::vector<int> numbers = basic_set::pageNumbers();
    if (numbers.empty() || basicShowIndex < 0 || basicShowIndex >= int(numbers.size()))
        return;
    if (BasicSetState *page = pageState(numbers.at(std::size_t(basicShowIndex))))
        page->triggerReadCurrentBasicSet();
}

// Does not check the index itself; the automatic read and redraw() each test the range before
// using it.
void BasicSetCommonState::chooseTab(int index)
{
    basicShowIndex = index;
    triggerCurrentPageAutoRead();
    emit changed();
}

void BasicSetCommonState::onBatchListChanged(int n)
{
    LogUtils::d(QStringLiteral("basic settings: batch size changed to %1").arg(n));
    // Done for every batch size, so that each page may read automatically again. For sizes other
    // than 1 the pages and their values stay.
    for (const QPointer<BasicSet> &page : basicSetPages)
        if (page)
            page->state()->_hasAutoRead = false;
    if (n == 1) {
        // A write that reconnected its batch down to one printer goes on to that printer:
        // its page is replaced once the write has ended.
        _rebuildAfterWrite = writeRunning();
        // The assignment above also clears the flag when the rebuild goes ahead, so later writes
        // end without replacing the pages.
        if (_rebuildAfterWrite)
            return;
        // The new pages and the first tab are both in place before changed(), because redraw()
        // picks the shown page by basicShowIndex.
        initBasicPages();
        basicShowIndex = 0;
        emit changed();
    }
}

void BasicSetCommonState::_onSearchChanged(const QString &text)
{
    // Every change cancels the waiting search, so an emptied box can't be filled with results of
    // its former text. Typing "a" and then "ab" within the wait searches for "ab" only; the
    // previous results stay until then.
    searchDebounce->stop();
    searchText = text;
    if (!text.isEmpty()) {
        _pendingQuery = text;
        searchDebounce->start(timing::scaled(std::chrono::milliseconds(300)));
    } else {
        searchResults.clear();
        emit changed();
    }
}

void BasicSetCommonState::_performSearch(const QString &query)
{
    const QString q = query.toLower();
    QList<SearchResult> found;
    const std::vector<int> numbers = basic_set::pageNumbers();
    for (int i = 0; i < int(numbers.size()); ++i) {
        const int n = numbers.at(std::size_t(i));
        BasicSetState *page = pageState(n);
        // A skipped page still counts in i, so tabIndex keeps matching the tab row. If page 0 of
        // pages 0 and 2 is unparsed, a hit on page 2 still gets tab index 1.
        if (!page || !page->fieldsCache)
            continue;
        const QString title = basic_set::pageTitle(n, language);
        for (const FormFieldPtr &field : *page->fieldsCache) {
            if (field->hidden || field->label.isEmpty())
                continue;
            if (field->label.toLower().contains(q))
                found.append(SearchResult{n, i, title, field->key, field->label});
        }
    }
    // Replaces the former results even when nothing matched; the empty list makes the panel show
    // its "noResult" text.
    searchResults = found;
}

void BasicSetCommonState::_jumpToField(const SearchResult &result)
{
    searchDebounce->stop();
    searchText.clear();
    // The result passed in must not refer into this list, which is emptied before its last use;
    // the result rows hand over their own copy.
    searchResults.clear();
    basicShowIndex = result.tabIndex;
    BasicSetState *page = pageState(result.pageNumber);
    // The field's visibility is looked up again because it may have changed since the search. The
    // tab is switched even when the field turns out to be hidden.
    if (page && page->fieldsCache) {
        for (const FormFieldPtr &field : *page->fieldsCache) {
            if (field->key != result.fieldKey)
                continue;
            if (field->hidden) {
                ToastService::showToast(translate(QStringLiteral("目标控件当前已隐藏")));
                emit changed();
                return;
            }
            break;
        }
    }
    // Called before the redraw that switches the tab: the scrolling itself waits for the next
    // frame, when the page is already the shown one.
    if (page)
        page->scrollToField(result.fieldKey);
    emit changed();
}

// ---- BasicSetCommon ------------------------------------------------------------------------

BasicSetCommon::BasicSetCommon(QWidget *parent) : QWidget(parent)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The callback reads _state only when a tab is tapped, so it can be set up before _state is
    // created below.
    _tabBar = new DraggableTabBar({}, [this](int index) { _state->chooseTab(index); }, 0, this);
    _stack = new QStackedWidget(this);
    _noPage = new QWidget(_stack);
    // Has to be in the stack before the state is created, whose constructor inserts the pages in
    // front of it.
    _stack->addWidget(_noPage);
    _state = new BasicSetCommonState(_stack, this);

    _column->addWidget(_buildGlobalSearchBox());
    _column->addWidget(_tabBar);
    _column->addWidget(_stack, 1);
    connect(_state, &BasicSetCommonState::changed, this, &BasicSetCommon::redraw);
    connect(&Localization::instance(), &Localization::localeChanged, this, &BasicSetCommon::redraw);
    // The state built its pages before changed() was connected, so the first drawing is requested
    // here.
    redraw();
}

BasicSet *BasicSetCommon::currentPage() const
{
    // The placeholder is no BasicSet, so the cast answers nullptr while it is shown.
    return qobject_cast<BasicSet *>(_stack->currentWidget());
}

QWidget *BasicSetCommon::_buildGlobalSearchBox()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(Dim::w(10).round(), Dim::h(8).round(), 0, Dim::h(8).round());
    layout->setSpacing(Dim::w(8).round());
    layout->addWidget(new SvgIcon(kit::iconPath(QStringLiteral("search")), Dim::w(24).round(), AppColors::theme(), row));
    InputWidgetParams params;
    params.label = translate(QStringLiteral("search"));
    params.width = Dim::w(300);
    params.height = Dim::h(35);
    params.fixedWidth = true;
    params.enabled = true;
    params.onChanged = [this](const QString &text) { _state->_onSearchChanged(text); };
    _searchInput = new InputWidget(std::move(params), row);
    layout->addWidget(_searchInput);
    // Clearing takes the same path as deleting the text by hand; the redraw that follows empties
    // the box and hides this icon.
    _searchClear = new Clickable<SvgIcon>([this] { _state->_onSearchChanged(QString()); },
                                          kit::iconPath(QStringLiteral("close")), Dim::w(20).round(),
                                          QColor(Qt::gray), row);
    layout->addWidget(_searchClear);
    layout->addStretch();
    return row;
}

QWidget *BasicSetCommon::_buildSearchResultsPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("searchResults"));
    panel->setStyleSheet(QStringLiteral("#searchResults { border: 1px solid #FFD0D4DA; background: white; }"));
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(1, 1, 1, 1);
    if (_state->searchResults.isEmpty()) {
        auto *none = new QLabel(translate(QStringLiteral("noResult")), panel);
        none->setObjectName(QStringLiteral("noResult"));
        none->setStyleSheet(QStringLiteral("color: grey;"));
        none->setContentsMargins(Dim::w(10).round(), Dim::h(8).round(), 0, Dim::h(8).round());
        outer->addWidget(none);
    } else {
        auto *scroll = new QScrollArea(panel);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const SearchResult &result : _state->searchResults) {
            auto *row = new Clickable<QFrame>(
                [state = QPointer<BasicSetCommonState>(_state), result] {
                    // Choosing redraws the container, which replaces this row: after the click.
                    QTimer::singleShot(0, state, [state, result] {
                        if (state)
                            state->_jumpToField(result);
                    });
                },
                list);
            row->setObjectName(QStringLiteral("searchResultRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(Dim::w(10).round(), Dim::h(6).round(), Dim::w(10).round(), Dim::h(6).round());
            auto *tag = new QLabel(result.pageTitle, row);
            QFont tagFont = tag->font();
            tagFont.setPixelSize(Dim::font(12).round());
            tag->setFont(tagFont);
            tag->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 3px; padding: 1px 6px;")
                                   .arg(AppColors::theme().name()));
            line->addWidget(tag);
            line->addSpacing(Dim::w(12).round());
            auto *label = new QLabel(row);
            QFont labelFont = label->font();
            labelFont.setPixelSize(Dim::font(13).round());
            label->setFont(labelFont);
            // Long labels are cut to a fixed width with an ellipsis; the tooltip keeps the full
            // text.
            label->setText(QFontMetrics(labelFont).elidedText(result.fieldLabel, Qt::ElideRight, Dim::w(900).round()));
            label->setToolTip(result.fieldLabel);
            line->addWidget(label, 1);
            rows->addWidget(row);
        }
        rows->addStretch();
        scroll->setWidget(list);
        outer->addWidget(scroll);
        // The 2 stands for the outer layout's 1 pixel margins at top and bottom: a list of 118
        // pixels gives a panel of 120. Beyond the cap the list scrolls.
        const int wanted = list->sizeHint().height() + 2;
        panel->setFixedHeight(std::min(wanted, Dim::h(250).round()));
    }
    return panel;
}

void BasicSetCommon::redraw()
{
    // Refreshed first because the tab titles built by getGroup() below depend on it.
    _state->language = basic_set::localeText();
    // The box's caption follows a language change.
    InputWidgetParams searchParams = _searchInput->params();
    searchParams.label = translate(QStringLiteral("search"));
    // Writing the state's text back is what empties the box after a jump to a result.
    searchParams.value = _state->searchText;
    _searchInput->setParams(std::move(searchParams));
    _searchClear->setVisible(!_state->searchText.isEmpty());
    if (_resultsPanel) {
        // Hidden at once because deleteLater() keeps the old panel alive until control returns to
        // the event loop, and it would show next to its successor.
        _resultsPanel->hide();
        _resultsPanel->deleteLater();
        _resultsPanel = nullptr;
    }
    if (!_state->searchText.isEmpty()) {
        _resultsPanel = _buildSearchResultsPanel();
        // Position 1 lies between the search box and the tab row.
        _column->insertWidget(1, _resultsPanel);
    }
    // The pages follow the page numbers of the model in use (a model chosen for viewing, or a
    // different model connected, brings other blocks).
    if (_state->pageNumbersOfPages() != basic_set::pageNumbers())
        _state->initBasicPages();
    // Comes after the possible rebuild, so tabs and pages stem from the same page numbers.
    _state->validBasicGroup = _state->getGroup();
    _tabBar->setHost(_state->validBasicGroup, _state->basicShowIndex);
    const int index = _state->basicShowIndex;
    // The index is not clamped: with two pages and index 3 the empty placeholder is shown until a
    // tab is chosen.
    if (index >= 0 && index < _state->basicSetPages.size() && _state->basicSetPages.at(index))
        _stack->setCurrentWidget(_state->basicSetPages.at(index));
    else
        _stack->setCurrentWidget(_noPage);
}
