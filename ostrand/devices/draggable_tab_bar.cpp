/*
 * Shows one button per group in a row that scrolls sideways, with a thumb strip below it while the
 * row is wider than the view. The hidden horizontal scroll bar holds the position: dragThumb()
 * only sets its value, and onScroll() works out _thumbOffset from it for paintStrip().
 * rebuildTabs() replaces the buttons when the groups' names or number change, restyle() refreshes
 * their titles and colours, and relayout() sets the heights. A tap selects the tab here first and
 * then tells the host through _onTab.
 */
#include "devices/draggable_tab_bar.h"

#include "core/request/request_log.h"
#include "core/tool/localization.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor &nearWhite()
{
    static const QColor colour = QColor::fromRgba(0xFFF5F7FA);
    return colour;
}

// The strip below the row: the grey track and the thumb; a horizontal drag moves the row.
class ThumbStrip : public QWidget {
public:
    // Both functions are called without a check, so neither may be empty.
    ThumbStrip(std::function<void(QPainter &)> paint, std::function<void(double)> drag, QWidget *parent)
        : QWidget(parent), _paint(std::move(paint)), _drag(std::move(drag))
    {
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        _paint(painter);
    }
    void mousePressEvent(QMouseEvent *event) override { _lastX = event->position().x(); }
    // Reports the distance since the last event, not since the press: positions 10, 14 and 20 give
    // steps of 4 and 6. Without mouse tracking, moves arrive only while a button is held.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double x = event->position().x();
        _drag(x - _lastX);
        _lastX = x;
    }

private:
    std::function<void(QPainter &)> _paint;
    std::function<void(double)> _drag;
    double _lastX = 0;
};

} // namespace

DraggableTabBar::DraggableTabBar(QList<Group> groups, std::function<void(int)> onTab, int selectedIndex,
                                 QWidget *parent)
    : QWidget(parent), _groups(std::move(groups)), _onTab(std::move(onTab)), _selectedIndex(selectedIndex)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(false);
    _row = new QWidget(_scroll);
    _rowLayout = new QHBoxLayout(_row);
    // Keeps the row at the size its tabs need. Together with setWidgetResizable(false), this makes
    // the scroll range follow the tabs instead of squeezing them into the view.
    _rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    _scroll->setWidget(_row);
    column->addWidget(_scroll);

    _strip = new ThumbStrip([this](QPainter &p) { paintStrip(p); },
                            [this](double dx) { dragThumb(dx); }, this);
    column->addWidget(_strip);

    QScrollBar *bar = _scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // The range also changes when the window or the tabs change size while the value stays the
    // same; the thumb may then have to appear, vanish or move.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { onScroll(); });

    rebuildTabs();
    kit::watch(this, [this] {
        restyle();
        relayout();
    });
}

// Takes over the host's groups and selection without calling _onTab. The buttons are kept when the
// names and their order are unchanged, so new rows inside the groups do not replace them.
void DraggableTabBar::setHost(QList<Group> groups, int selectedIndex)
{
    const bool countChanged = groups.size() != _groups.size();
    QStringList oldNames, newNames;
    for (const Group &g : _groups)
        oldNames.append(g.name);
    for (const Group &g : groups)
        newNames.append(g.name);
    _groups = std::move(groups);
    if (countChanged || oldNames != newNames)
        rebuildTabs();
    if (selectedIndex != _selectedIndex) {
        _selectedIndex = selectedIndex;
        restyle();
    }
    // The scroll range is only settled once the new tabs have been laid out, so the check waits
    // for the event loop. With this as context, it is dropped if the bar is destroyed first.
    if (countChanged)
        QTimer::singleShot(0, this, [this] { recheckThumb(); });
}

// Counts are matched to tabs by index; a tab beyond the end of the list counts as 0.
void DraggableTabBar::setCounts(QList<int> counts)
{
    if (counts == _counts)
        return;
    _counts = std::move(counts);
    restyle();
}

// A count of 0 gives the translated name alone; a count of 3 adds the separator and the
// "tickedOnTab" text with 3 filled in.
QString DraggableTabBar::tabTitle(int index) const
{
    if (index < 0 || index >= _groups.size())
        return {};
    const QString name = translate(_groups[index].name);
    const int count = _counts.value(index, 0);
    return count > 0 ? name + QStringLiteral(" · ") + translate("tickedOnTab", {{"count", count}}) : name;
}

// The selection is stored before the host is told, so a host that answers with setHost() and the
// same index causes no second restyle. Tapping the selected tab reports it again.
void DraggableTabBar::tapTab(int index)
{
    _selectedIndex = index;
    restyle();
    if (_onTab)
        _onTab(index);
}

// Turns a thumb movement into a scroll value. With a track of 400 and an extent of 800, a thumb at
// 100 dragged by 10 gives 110 / 400 * 800 = 220. _thumbOffset is not set here; the scroll bar's
// signal leads to onScroll(), which does that.
void DraggableTabBar::dragThumb(double dx)
{
    const int extent = scrollExtent();
    const double track = stripWidth() - DesignSize::w(thumbWidth);
    if (extent <= 0 || track <= 0)
        return;
    const double target = (_thumbOffset + dx) / track * extent;
    // The target is kept within the scroll range, and adding 0.5 rounds it to the nearest whole
    // value.
    _scroll->horizontalScrollBar()->setValue(int(std::clamp(target, 0.0, double(extent)) + 0.5));
}

int DraggableTabBar::scrolled() const { return _scroll->horizontalScrollBar()->value(); }
int DraggableTabBar::scrollExtent() const { return _scroll->horizontalScrollBar()->maximum(); }

// The height is the fixed one that relayout() set, so layouts see the bar grow and shrink with the
// strip.
QSize DraggableTabBar::sizeHint() const { return {QWidget::sizeHint().width(), height()}; }

void DraggableTabBar::rebuildTabs()
{
    // Out of the row at once, so old and new tabs never show together; deleted once the event
    // that asked for the rebuild (perhaps a tap on one of them) is over.
    for (InsButton *tab : _tabs) {
        tab->hide();
        tab->setParent(nullptr);
        tab->deleteLater();
    }
    _tabs.clear();
    // Deleting a layout item frees only the layout's entry; the buttons were dealt with above.
    while (QLayoutItem *item = _rowLayout->takeAt(0))
        delete item;
    for (int i = 0; i < _groups.size(); ++i) {
        InsButtonParams params;
        params.title = _groups[i].name;
        // Each button keeps its index by value, which stays right because a change in the names or
        // their order makes new buttons.
        params.onPressed = [this, i] { tapTab(i); };
        auto *tab = new InsButton(params, _row);
        _rowLayout->addWidget(tab);
        _tabs.append(tab);
    }
    restyle();
    relayout();
}

// Starts from each button's present parameters, so its onPressed handler survives and only the
// title, colours and sizes are replaced.
void DraggableTabBar::restyle()
{
    request_log::print(QString::fromUtf8("basicShowIndex devicegroup commonbasic 值") + QString::number(_selectedIndex));
    for (int i = 0; i < _tabs.size(); ++i) {
        InsButtonParams params = _tabs[i]->params();
        const bool selected = i == _selectedIndex;
        params.title = tabTitle(i);
        // tabTitle() has already translated the name and may have added a count, so the button
        // must not treat the result as a key.
        params.translateTitle = false;
        params.textColor = selected ? QColor(Qt::white) : AppColors::theme();
        params.color = selected ? AppColors::theme() : nearWhite();
        params.minWidth = Dim::w(300);
        params.height = Dim::w(rowHeight);
        params.fontSize = Dim::font(20);
        _tabs[i]->setParams(params);
    }
}

// Adding 0.5 before the cast rounds sizes to whole pixels. Without groups the whole bar has height
// 0; without a thumb the strip takes no height.
void DraggableTabBar::relayout()
{
    _rowLayout->setContentsMargins(int(DesignSize::w(4) + 0.5), 0, int(DesignSize::w(10) + 0.5), 0);
    _rowLayout->setSpacing(int(DesignSize::w(10) + 0.5));
    const int row = _groups.isEmpty() ? 0 : int(DesignSize::w(rowHeight) + 0.5);
    const int strip = _thumbVisible ? int(DesignSize::w(stripHeight) + 0.5) : 0;
    _scroll->setFixedHeight(row);
    _strip->setFixedHeight(strip);
    _strip->setVisible(_thumbVisible && !_groups.isEmpty());
    setFixedHeight(row + (_groups.isEmpty() ? 0 : strip));
    _strip->update();
}

// With an extent of 800, a track of 400 and a scroll value of 200, the thumb sits at 200 / 800 *
// 400 = 100. The layout is redone only when the strip appears or vanishes, not on each scroll
// step.
void DraggableTabBar::onScroll()
{
    const int extent = scrollExtent();
    const bool visible = extent > 0;
    if (visible != _thumbVisible) {
        _thumbVisible = visible;
        relayout();
    }
    const double track = stripWidth() - DesignSize::w(thumbWidth);
    _thumbOffset = visible && track > 0 ? std::clamp(double(scrolled()) / extent * track, 0.0, track) : 0.0;
    _strip->update();
}

// Checks again whether a thumb is needed after the number of tabs changed. A row that still
// scrolls keeps its thumb offset, which onScroll() maintains.
void DraggableTabBar::recheckThumb()
{
    const bool visible = scrollExtent() > 0;
    if (!visible)
        _thumbOffset = 0;
    if (visible != _thumbVisible) {
        _thumbVisible = visible;
        relayout();
    }
    _strip->update();
}

// Measured on the viewport rather than the strip, so it can be used while the strip is hidden.
double DraggableTabBar::stripWidth() const { return _scroll->viewport()->width(); }

void DraggableTabBar::paintStrip(QPainter &painter)
{
    const QWidget *strip = _strip;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(strip->rect(), QColor::fromRgba(0xFFE0E0E0));
    const double width = DesignSize::w(thumbWidth);
    // The offset is limited again by the strip's own width. The inner max keeps the upper bound
    // from going below 0 on a strip narrower than the thumb, as std::clamp requires.
    const double left = std::clamp(_thumbOffset, 0.0, std::max(0.0, strip->width() - width));
    QPainterPath thumb;
    const double radius = DesignSize::w(4);
    thumb.addRoundedRect(QRectF(left, 0, width, strip->height()), radius, radius);
    painter.fillPath(thumb, AppColors::theme());
}
