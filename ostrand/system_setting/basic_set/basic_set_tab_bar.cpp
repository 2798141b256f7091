/*
 * Keeps a horizontally scrolling row of buttons in step with a list of tabs and one selected
 * index. setTabs replaces the buttons when the list differs, while a tap changes the selection
 * alone. Both paths end in restyle, which derives the colours from the selected index, and a tap
 * then hands its index to the callback.
 */
#include "system_setting/basic_set/basic_set_tab_bar.h"

#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"

#include <QHBoxLayout>
#include <QScrollArea>

BasicSetTabBar::BasicSetTabBar(std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _row = new QWidget;
    _rowLayout = new QHBoxLayout(_row);
    _rowLayout->setContentsMargins(Dim::w(4).round(), 0, 0, 0);
    _rowLayout->setSpacing(Dim::w(10).round());
    // This stretch stays the last item: buttons are inserted before it, which packs them to the
    // left.
    _rowLayout->addStretch();
    _scroll->setWidget(_row);
    layout->addWidget(_scroll);
    // The empty list equals the initial one, so this builds no buttons but gives the bar its
    // hidden, zero-height start.
    setTabs({}, 0);
}

void BasicSetTabBar::setTabs(const QList<BasicSetTab> &tabs, int selected)
{
    // With an unchanged list the existing buttons stay and just the selection below is applied.
    if (tabs != _tabs) {
        // A tap may be what redraws the bar: the old buttons go once their events are done.
        for (InsButton *old : _buttons) {
            // Taken out of the layout now, not at deletion, so that the insert positions below
            // count from 0 again.
            _rowLayout->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        _buttons.clear();
        _tabs = tabs;
        for (int i = 0; i < _tabs.size(); ++i) {
            InsButtonParams params;
            params.title = _tabs.at(i).name;
            params.translateTitle = false;
            params.fontSize = Dim::font(20);
            params.minWidth = Dim::w(300);
            params.height = Dim::h(70);
            params.isRound = false;
            params.onPressed = [this, i] { tap(i); };
            auto *button = new InsButton(std::move(params), _row);
            _rowLayout->insertWidget(i, button);
            _buttons.append(button);
        }
    }
    _selected = selected;
    restyle();
    // The bar is taller than its 70-unit buttons, which leaves room around them.
    const int height = _tabs.isEmpty() ? 0 : Dim::h(90).round();
    setFixedHeight(height);
    setVisible(!_tabs.isEmpty());
}

QStringList BasicSetTabBar::titles() const
{
    QStringList out;
    for (const BasicSetTab &tab : _tabs)
        out.append(tab.name);
    return out;
}

void BasicSetTabBar::tap(int index)
{
    // Selection and colours are settled before the callback runs, since the callback may call
    // setTabs or read the selected index.
    _selected = index;
    restyle();
    if (_onTap)
        _onTap(index);
}

void BasicSetTabBar::restyle()
{
    for (int i = 0; i < _buttons.size(); ++i) {
        // Starts from the button's current parameters so that title, size and press handler
        // survive the recolouring.
        InsButtonParams params = _buttons.at(i)->params();
        // An index outside the list matches no button, so none is highlighted.
        const bool chosen = i == _selected;
        params.textColor = chosen ? QColor(Qt::white) : AppColors::theme();
        params.color = chosen ? AppColors::theme() : QColor::fromRgba(0xFFF7F8FA);
        _buttons.at(i)->setParams(std::move(params));
    }
}
