/*
 * Wraps its items into lines as the width allows. One routine, arrange, does both the measuring
 * and the placing: heightForWidth runs it without moving anything and setGeometry runs it for
 * real, so the height reported and the lines drawn follow the same rule.
 */
#include "system_setting/port_set/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), _horizontal(horizontalSpacing), _vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items: takeAt hands them over for deletion, and its nullptr on an empty list
// ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest item decides how narrow the layout can get.
    QSize size;
    for (const QLayoutItem *item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // With a width of 100, a spacing of 10 and three items 40 wide, the second ends at 90 and
        // stays, while the third would end at 140 and wraps. The lineHeight test keeps a too wide
        // item from wrapping when it is first on its line, which would leave a gap above it.
        if (lineHeight > 0 && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += lineHeight + _vertical;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + _horizontal;
        lineHeight = std::max(lineHeight, size.height());
    }
    // y is the top of the last line here, so no vertical spacing is counted below it.
    return y + lineHeight - rect.y() + m.bottom();
}
