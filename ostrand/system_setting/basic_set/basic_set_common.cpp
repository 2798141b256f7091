#include "system_setting/basic_set/basic_set_common.h"

#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "system_setting/basic_set/basic_set.h"

#include <QStackedWidget>
#include <QVBoxLayout>

// ---- BasicSetCommonState ------------------------------------------------------------------

BasicSetCommonState::BasicSetCommonState(QStackedWidget *pageStack, QObject *parent)
    : QObject(parent), _pageStack(pageStack)
{
    language = basic_set::localeText();
    initBasicPages();
    _batchListener = HttpApi::batchIdsListChanged.listen(this, [this](const int &n) { onBatchListChanged(n); });
    // A model chosen for viewing changes the page numbers: the container follows at its redraw.
    _modelListener = HttpApi::readPrinterConfigCount.listen(this, [this](const QString &) { emit changed(); });
}

BasicSetCommonState::~BasicSetCommonState()
{
    _batchListener.cancel();
    _modelListener.cancel();
}

void BasicSetCommonState::initBasicPages()
{
    for (const QPointer<BasicSet> &page : basicSetPages)
        delete page.data();
    basicSetPages.clear();
    pageKeys.clear();
    for (const int n : basic_set::pageNumbers()) {
        auto *page = new BasicSet(n, _pageStack);
        _pageStack->insertWidget(int(basicSetPages.size()), page);
        pageKeys.insert(n, page);
        basicSetPages.append(page);
    }
}

std::vector<int> BasicSetCommonState::pageNumbersOfPages() const
{
    std::vector<int> numbers;
    for (const QPointer<BasicSet> &page : basicSetPages)
        if (page)
            numbers.push_back(page->basicIndex());
    return numbers;
}

QList<BasicSetTab> BasicSetCommonState::getGroup() const
{
    QList<BasicSetTab> tabs;
    for (const int n : basic_set::pageNumbers())
        tabs.append(BasicSetTab{n, basic_set::pageTitle(n, language), 0});
    return tabs;
}

BasicSetState *BasicSetCommonState::pageState(int pageNumber) const
{
    const QPointer<BasicSet> page = pageKeys.value(pageNumber);
    return page ? page->state() : nullptr;
}

void BasicSetCommonState::triggerCurrentPageAutoRead()
{
    const std::vector<int> numbers = basic_set::pageNumbers();
    if (numbers.empty() || basicShowIndex < 0 || basicShowIndex >= int(numbers.size()))
        return;
    if (BasicSetState *page = pageState(numbers.at(std::size_t(basicShowIndex))))
        page->triggerReadCurrentBasicSet();
}

void BasicSetCommonState::chooseTab(int index)
{
    basicShowIndex = index;
    triggerCurrentPageAutoRead();
    emit changed();
}

void BasicSetCommonState::onBatchListChanged(int n)
{
    LogUtils::d(QStringLiteral("basic settings: batch size changed to %1").arg(n));
    for (const QPointer<BasicSet> &page : basicSetPages)
        if (page)
            page->state()->_hasAutoRead = false;
    if (n == 1) {
        initBasicPages();
        basicShowIndex = 0;
        emit changed();
    }
}

// ---- BasicSetCommon ------------------------------------------------------------------------

BasicSetCommon::BasicSetCommon(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _tabBar = new BasicSetTabBar([this](int index) { _state->chooseTab(index); }, this);
    column->addWidget(_tabBar);
    _stack = new QStackedWidget(this);
    _noPage = new QWidget(_stack);
    _stack->addWidget(_noPage);
    column->addWidget(_stack, 1);

    _state = new BasicSetCommonState(_stack, this);
    connect(_state, &BasicSetCommonState::changed, this, &BasicSetCommon::redraw);
    connect(&Localization::instance(), &Localization::localeChanged, this, &BasicSetCommon::redraw);
    redraw();
}

BasicSet *BasicSetCommon::currentPage() const
{
    return qobject_cast<BasicSet *>(_stack->currentWidget());
}

void BasicSetCommon::redraw()
{
    _state->language = basic_set::localeText();
    // The pages follow the page numbers of the model in use (a model chosen for viewing, or a
    // different model connected, brings other blocks).
    if (_state->pageNumbersOfPages() != basic_set::pageNumbers())
        _state->initBasicPages();
    _state->validBasicGroup = _state->getGroup();
    _tabBar->setTabs(_state->validBasicGroup, _state->basicShowIndex);
    const int index = _state->basicShowIndex;
    if (index >= 0 && index < _state->basicSetPages.size() && _state->basicSetPages.at(index))
        _stack->setCurrentWidget(_state->basicSetPages.at(index));
    else
        _stack->setCurrentWidget(_noPage);
}
