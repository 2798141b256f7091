/*
 * Builds the column of title, bordered list and buttons once, then refills it from _params and
 * _selected on each redraw. A tap or setItems() changes that state first and redraws afterwards,
 * so the rows are rebuilt, not patched. The text field below it hands the user's edits to a
 * callback.
 */
#include "ui_kit/temp_list.h"

#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/kit_support.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The buttons one under the other, each 300 wide where the column holds that.
constexpr RowOrStackLayout::Spacing buttonSpacing{300, 10, 10, 15};
} // namespace

// _selected reads the member _params, not the moved-from argument; this relies on _params being
// declared before _selected.
TempList::TempList(TempListParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _selected(_params.selectedIndex)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new QLabel(this);
    column->addWidget(_title);
    _box = new QWidget(this);
    _box->setObjectName(QStringLiteral("tempListBox"));
    _box->setAttribute(Qt::WA_StyledBackground);
    _box->setStyleSheet(QStringLiteral("#tempListBox { border: 1px solid #FFE2E2E2; background: #3DFFFFFF; }"));
    auto *boxLayout = new QVBoxLayout(_box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    _list = new QListWidget(_box);
    // Qt's own selection is off because redraw() paints the highlight from _selected; two
    // highlights could otherwise disagree.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setStyleSheet(QStringLiteral("QListWidget { border: none; background: transparent; outline: none; }"));
    boxLayout->addWidget(_list);
    // The space above and below lies outside the bordered box.
    _aboveBox = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    _belowBox = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(_aboveBox);
    column->addWidget(_box);
    column->addItem(_belowBox);
    InsButtonGroupParams group;
    group.buttons = _params.buttons;
    group.alignment = Qt::AlignHCenter;
    _buttons = new InsButtonGroup(group, this);
    _buttons->rowLayout()->setSpacingRules(buttonSpacing);
    column->addWidget(_buttons);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { tap(_list->row(item)); });
    kit::watch(this, [this] { redraw(); });
}

// Does not call onSelect. An index outside the items is stored as given and simply highlights
// nothing.
void TempList::setItems(const QStringList &items, int selectedIndex)
{
    _params.items = items;
    _selected = selectedIndex;
    redraw();
}

// With three items, 2 stays 2, while 3 and -1 both give -1.
int TempList::highlightedIndex() const { return _selected >= 0 && _selected < _params.items.size() ? _selected : -1; }

void TempList::tap(int index)
{
    if (index < 0 || index >= _params.items.size())
        return;
    _selected = index;
    // The callback may delete this list, so the redraw below runs only if it still exists. The
    // callback is also copied to a local, which keeps it alive while it runs. As _selected is set
    // beforehand, a setItems() call made inside the callback wins.
    QPointer<TempList> self(this);
    const auto onSelect = _params.onSelect;
    if (onSelect)
        guarded([&] { onSelect(index); });
    if (self)
        redraw();
}

void TempList::redraw()
{
    // 0.2 of the window width, or the room the buttons need at their 300 where that is more
    // (below about 1650 px); where the page has less room, no less than the buttons' whole
    // captions need.
    const int margins = 2 * buttonSpacing.itemMargin;
    // Stays 0 without buttons, so the column then has no minimum width of its own.
    int captions = 0;
    for (QWidget *button : _params.buttons)
        captions = std::max(captions, button->sizeHint().width() + margins);
    // A 2000 px window gives 400, which wins unless a caption needs more; a 1000 px one gives 200,
    // so the buttons' room decides. Including captions keeps the maximum from falling below the
    // minimum set next.
    const int wanted = std::max({Dim::screen(0.2).round(), buttonSpacing.minItemWidth + margins, captions});
    setMinimumWidth(captions);
    setMaximumWidth(wanted);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    _title->setText(translate(_params.title));
    kit::setStyleSheet(_title, AppTextStyle::setColorStyle().css());
    const int margin = Dim::h(10).round();
    _aboveBox->changeSize(0, margin, QSizePolicy::Minimum, QSizePolicy::Fixed);
    _belowBox->changeSize(0, margin, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // changeSize() alone does not make the layout recompute, so the new spacer heights need this.
    layout()->invalidate();
    _box->setFixedHeight(Dim::screen(0.19).round());
    const int highlighted = highlightedIndex();
    _list->clear();
    QFont entryFont = _list->font();
    entryFont.setPixelSize(12);
    for (int i = 0; i < _params.items.size(); ++i) {
        const bool selected = i == highlighted;
        // Passing _list appends the entry and gives the list ownership. Row numbers therefore
        // match indexes in _params.items, which tap() depends on.
        auto *item = new QListWidgetItem(_params.items.at(i), _list);
        item->setFont(entryFont);
        item->setForeground(selected ? QColor(Qt::white) : QColor(Qt::black));
        item->setBackground(selected ? QColor::fromRgba(0xFF19549C) : QColor(Qt::white));
        item->setSizeHint(QSize(0, QFontMetrics(entryFont).height() + 10));
        // Records the highlight on the entry itself, since Qt's selection state is not used.
        item->setData(Qt::UserRole, selected);
    }
}

InputDot::InputDot(double width, const QString &value, std::function<void(const QString &)> onChanged,
                   bool numberKeyboard, QWidget *parent)
    : QLineEdit(parent), _onChanged(std::move(onChanged))
{
    setFixedWidth(static_cast<int>(width));
    // Only a hint to the input method: no validator is set here, so the callback can still receive
    // other characters.
    setInputMethodHints(numberKeyboard ? Qt::ImhDigitsOnly : Qt::ImhNone);
    setPlaceholderText({});
    setStyleSheet(QStringLiteral("QLineEdit { border: 0.5px solid black; border-radius: 0; padding: 8px; background: white; }"
                                 "QLineEdit:hover { background: #FFF4F5F6; }"));
    setValue(value);
    // textEdited fires for the user's edits but not for setText(), so setValue() never calls back
    // into the page.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_onChanged) {
            const auto onChanged = _onChanged;
            guarded([&] { onChanged(text); });
        }
    });
}

void InputDot::setValue(const QString &value)
{
    setText(value);
    setCursorPosition(static_cast<int>(value.size()));
}
