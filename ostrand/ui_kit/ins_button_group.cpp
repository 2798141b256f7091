/*
 * Places buttons in one row, or in a column when the row is too wide for the space given.
 * InsButtonGroup passes its buttons, alignment and insets to a RowOrStackLayout. That layout
 * answers Qt's size questions and places the items through one routine, arrange, so the measured
 * height and the real placement follow the same rules. Hidden items are skipped throughout and
 * take neither space nor gap.
 */
#include "ui_kit/ins_button_group.h"

#include "ui_kit/kit_support.h"

#include <algorithm>

RowOrStackLayout::RowOrStackLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

void RowOrStackLayout::setSpacingRules(Spacing spacing)
{
    _spacing = spacing;
    invalidate();
}

void RowOrStackLayout::setRowAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    invalidate();
}

void RowOrStackLayout::addItem(QLayoutItem *item) { _items.append(item); }

QLayoutItem *RowOrStackLayout::itemAt(int index) const
{
    // Null for an index out of range is part of the QLayout contract: Qt walks a layout until it
    // gets null.
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *RowOrStackLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize RowOrStackLayout::itemSize(QLayoutItem *item) const
{
    QSize hint = item->sizeHint();
    hint.setWidth(std::max(hint.width(), _spacing.minItemWidth));
    // The margin is counted inside the returned size: a hint of 80 x 36 with minItemWidth 100 and
    // itemMargin 5 gives 110 x 46. arrange takes it off again when it sets the geometry.
    return hint + QSize(2 * _spacing.itemMargin, 2 * _spacing.itemMargin);
}

bool RowOrStackLayout::fitsInRow(int width) const
{
    int total = 0;
    int visible = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        total += itemSize(item).width();
        ++visible;
    }
    // Gaps lie only between items: three items of 100 with a gap of 8 need 316.
    if (visible > 1)
        total += (visible - 1) * _spacing.rowGap;
    return total <= width;
}

// Prefers the row form: the sum of the widths and the height of the tallest item.
QSize RowOrStackLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int visible = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize s = itemSize(item);
        width += s.width();
        height = std::max(height, s.height());
        ++visible;
    }
    if (visible > 1)
        width += (visible - 1) * _spacing.rowGap;
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize RowOrStackLayout::minimumSize() const
{
    int width = 0;
    for (QLayoutItem *item : _items)
        if (!item->isEmpty())
            width = std::max(width, itemSize(item).width());
    const QMargins m = contentsMargins();
    // The narrowest form is a column as wide as the widest item. Three items of 100 x 36 with a
    // stackGap of 30 give 100 x 168. The margins are added to the width passed on because arrange
    // removes them.
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

int RowOrStackLayout::heightForWidth(int width) const
{
    // The cast is valid because arrange changes neither the items nor _stacked when apply is
    // false.
    return const_cast<RowOrStackLayout *>(this)->arrange(QRect(0, 0, width, 0), false);
}

void RowOrStackLayout::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int RowOrStackLayout::arrange(const QRect &rect, bool apply)
{
    const QMargins m = contentsMargins();
    const QRect inner = rect.marginsRemoved(m);
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : _items)
        if (!item->isEmpty())
            shown.append(item);
    const bool row = fitsInRow(inner.width());
    // Only a real placement updates _stacked; Qt may ask for the height at widths that are never
    // used.
    if (apply)
        _stacked = !row;
    const int margin = _spacing.itemMargin;
    if (row) {
        int used = 0;
        int height = 0;
        for (QLayoutItem *item : shown) {
            used += itemSize(item).width();
            height = std::max(height, itemSize(item).height());
        }
        if (shown.size() > 1)
            used += (static_cast<int>(shown.size()) - 1) * _spacing.rowGap;
        // An alignment with neither flag starts at the left. With 316 used of 400, centring shifts
        // the row by 42.
        int x = inner.left();
        if (_alignment & Qt::AlignHCenter)
            x += (inner.width() - used) / 2;
        else if (_alignment & Qt::AlignRight)
            x += inner.width() - used;
        for (QLayoutItem *item : shown) {
            const QSize s = itemSize(item);
            if (apply)
                item->setGeometry(QRect(x + margin, inner.top() + margin + (height - s.height()) / 2,
                                        s.width() - 2 * margin, s.height() - 2 * margin));
            x += s.width() + _spacing.rowGap;
        }
        return height + m.top() + m.bottom();
    }
    int y = inner.top();
    for (int i = 0; i < shown.size(); ++i) {
        QLayoutItem *item = shown.at(i);
        QSize s = itemSize(item);
        // An item wider than the space is narrowed to it, so a column does not run over the sides.
        s.setWidth(std::min(s.width(), inner.width()));
        int x = inner.left();
        if (_alignment & Qt::AlignHCenter)
            x += (inner.width() - s.width()) / 2;
        else if (_alignment & Qt::AlignRight)
            x += inner.width() - s.width();
        if (apply)
            item->setGeometry(QRect(x + margin, y + margin, s.width() - 2 * margin, s.height() - 2 * margin));
        y += s.height();
        if (i + 1 < shown.size())
            y += _spacing.stackGap;
    }
    // The loop adds no gap after the last item, so the distance covered is exactly the column's
    // height; the margins complete it.
    return y - inner.top() + m.top() + m.bottom();
}

InsButtonGroup::InsButtonGroup(InsButtonGroupParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _layout(new RowOrStackLayout(this))
{
    _layout->setRowAlignment(_params.alignment);
    for (QWidget *button : _params.buttons)
        _layout->addWidget(button);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on the width, since the same buttons need more of it once they are
    // stacked.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    kit::watch(this, [this] { apply(); });
}

QMargins InsButtonGroup::insetMargins() const
{
    auto side = [this](const char *key) { return _params.insets.value(QString::fromLatin1(key), Dim{}).round(); };
    return {side("left"), side("top"), side("right"), side("bottom")};
}

void InsButtonGroup::apply()
{
    _layout->setContentsMargins(insetMargins());
    if (_params.width)
        setFixedWidth(_params.width->round());
    // Discards cached sizes, so the next layout pass uses the current insets and button sizes.
    _layout->invalidate();
}
