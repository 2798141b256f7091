/*
 * Provides drop-down controls that show the current choice in a box and open a ChoicePopup under
 * it. SelectWidget takes its sizes from look(), which the fixed variant fills from constants, and
 * every redraw() derives the shown label from the value in its parameters. FuzzySearchWidget opens
 * the popup as a card with a search field and keeps the chosen text itself. A click on the box
 * arrives through an event filter. The popup answers with either chosen or dismissed and then
 * deletes itself, so each opening creates a new one, and the controls use those signals to reset
 * their open flag.
 */
#include "ui_kit/select_widget.h"

#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/kit_support.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int shownTextPixels = 14;

// The rule selects by object name, so the border and background apply to the box alone and not to
// the labels inside it.
QString boxStyle(const QString &name, const BoxDecoration &d)
{
    return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
        .arg(name, argbName(d.fill))
        .arg(d.borderWidth)
        .arg(argbName(d.border))
        .arg(d.radius);
}

QWidget *makeBox(const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

} // namespace

// Numbers compare by value whatever their type, so an int 2 equals a qlonglong 2 and a double 2.0.
// Everything else must have the same type as well as an equal value, so the string "2" does not
// match the number 2.
bool sameChoiceValue(const QVariant &a, const QVariant &b)
{
    const auto numeric = [](const QVariant &v) {
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    if (numeric(a) && numeric(b))
        return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
    return a.metaType() == b.metaType() && a == b;
}

// ---------------------------------------------------------------------------------------------
ChoicePopup::ChoicePopup(QWidget *parent, bool card)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), _list(new QListWidget(this)), _card(card)
{
    setAttribute(Qt::WA_NoMouseReplay); // a tap on the box that closes the list does not reopen it
    setObjectName(QStringLiteral("choicePopup"));
    setStyleSheet(QStringLiteral("#choicePopup { background: white; border: 1px solid #FFD0D0D0; border-radius: 4px; }"
                                 "QListWidget { border: none; background: white; outline: none; }"
                                 "QListWidget::item:hover { background: #FFF0F0F0; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(_list);
    if (_card) {
        // Drawn by the card itself (paintEvent): no style sheet frame, an opaque window.
        setAttribute(Qt::WA_OpaquePaintEvent);
        layout->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    }
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setMouseTracking(true);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(_list->row(item)); });
}

// Reports a picked row. hide() runs hideEvent() at once, and _choosing tells it not to report a
// dismissal as well. The signal can still be sent after hide() because hideEvent() only schedules
// the deletion. A row outside the list is ignored and leaves the popup open.
void ChoicePopup::choose(int row)
{
    if (row < 0 || row >= _list->count())
        return;
    _choosing = true;
    hide();
    _choosing = false;
    emit chosen(row);
}

// The visible card without its shadow, in window coordinates; without the card look it is the
// whole popup.
QRect ChoicePopup::cardRect() const
{
    return _card ? rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin) : rect();
}

// Position and size are those of the visible card. The window is made larger by the shadow margin
// on each side and moved up and left by the same amount, so callers need not know about the
// shadow. Call it before show(), because showEvent() takes its picture for the geometry set here.
void ChoicePopup::placeCard(const QPoint &globalTopLeft, const QSize &size)
{
    const int m = _card ? shadowMargin : 0;
    setGeometry(QRect(globalTopLeft - QPoint(m, m), size + QSize(2 * m, 2 * m)));
}

void ChoicePopup::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!_card)
        return;
    // What lies beneath the window now: the window the card opens from, as it draws itself.
    QWidget *under = parentWidget() ? parentWidget()->window() : nullptr;
    // The card window is opaque, so the shadow needs something to blend with: a picture of the
    // parent window at this place. Parts of the popup that reach beyond the parent window stay
    // white.
    _beneath = QPixmap(size());
    _beneath.fill(Qt::white);
    if (under) {
        QPainter painter(&_beneath);
        const QPoint offset = under->mapFromGlobal(geometry().topLeft());
        painter.drawPixmap(0, 0, under->grab(QRect(offset, size())));
    }
}

void ChoicePopup::paintEvent(QPaintEvent *event)
{
    if (!_card) {
        QFrame::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, _beneath);
    // A soft shadow, a little lower than the card: rings of fading grey.
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    // Filled shapes are laid over each other from the largest to the smallest, so the grey adds up
    // towards the card. The integer division gives alpha 9 at i = 4 and 36 at i = 1. At i = 4 the
    // shape reaches 1 pixel above the card and 6 below it, which makes the shadow fall downwards.
    // The intersection keeps the shapes inside the window.
    for (int i = shadowMargin - 1; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 36 / i));
        p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 2).intersected(QRectF(rect())), cardRadius + i, cardRadius + i);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor::fromRgba(0xFFD6D6D6), 1));
    p.drawRoundedRect(card, cardRadius, cardRadius);
}

// The shadow belongs to the popup window, so Qt does not treat a press on it as a press outside.
// It is closed by hand here and counts as a dismissal.
void ChoicePopup::mousePressEvent(QMouseEvent *event)
{
    if (_card && !cardRect().contains(event->position().toPoint())) {
        hide(); // the shadow is outside the card
        return;
    }
    QFrame::mousePressEvent(event);
}

// Hiding ends the life of the popup, whatever caused it. Do not show the same object again after
// it was hidden. dismissed is sent only when no row was picked, so a listener gets one of the two
// signals, not both.
void ChoicePopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!_choosing)
        emit dismissed();
    deleteLater();
}

// ---------------------------------------------------------------------------------------------
SelectWidget::SelectWidget(SelectWidgetParams params, QWidget *parent) : SelectWidget(std::move(params), false, parent) {}

// build() has to come first, because redraw() works on the widgets it creates.
SelectWidget::SelectWidget(SelectWidgetParams params, bool fixed, QWidget *parent, int fixedCaptionWidth)
    : QWidget(parent), _params(std::move(params)), _fixed(fixed), _fixedCaptionWidth(fixedCaptionWidth)
{
    build();
    kit::watch(this, [this] { redraw(); });
}

// The popup is disconnected and deleted here, while the members still exist. Left to the QWidget
// destructor as an ordinary child, it would outlive the members that its handlers use.
SelectWidget::~SelectWidget()
{
    if (_popup) {
        _popup->disconnect(this);
        delete _popup.data();
    }
}

// Collects the sizes for one drawing or opening. They are computed afresh on each call, so
// redraw() and openList() both follow the current parameters, texts and fonts.
SelectWidget::Look SelectWidget::look() const
{
    if (_fixed) {
        Look l = fixedLook();
        // The caption width given to the constructor can only widen the fixed look: 140 gives 140,
        // while 80 leaves the standard 100.
        l.captionWidth = std::max(l.captionWidth, _fixedCaptionWidth);
        return fitToTexts(l);
    }
    Look l;
    l.captionWidth = _params.labelWidth.round();
    l.boxWidth = _params.width.round();
    l.boxHeight = _params.height.round();
    // The box holds the prefix, the shown choice and the arrow (25) with the box's padding.
    const int prefixWidth = _params.prefix ? std::max(_params.prefix->sizeHint().width(), _params.prefix->minimumWidth()) : 0;
    // A box of 200 with a prefix of 30 leaves 120 for the text. The lower limit of 0 keeps a
    // narrow box from giving a negative width. The list entries have no prefix, so their width
    // further down leaves it out.
    l.textWidth = std::max(0, l.boxWidth - 50 - prefixWidth);
    l.listOffsetY = l.boxHeight;
    l.entryTextWidth = std::max(0, l.boxWidth - 50);
    l.openable = !_params.disabled;
    return fitToTexts(l);
}

SelectWidget::Look SelectWidget::fitToTexts(Look l) const
{
    // The given sizes hold where the caption and every choice fit in them; where they do not,
    // the caption and the box get the room the texts need.
    if (_caption && (_fixed || _params.label)) {
        // The style sheet is set and polished before measuring, because the metrics must come from
        // the font the caption is drawn with.
        _caption->setStyleSheet(AppTextStyle::setColorStyle().css());
        _caption->ensurePolished();
        const int needed = _caption->fontMetrics().horizontalAdvance(_params.label.value_or(QString()) + l.captionSuffix) + 4;
        l.captionWidth = std::max(l.captionWidth, needed);
    }
    QFont entryFont = font();
    entryFont.setPixelSize(shownTextPixels);
    const QFontMetrics metrics(entryFont);
    // All choices are measured, not just the shown one, so the box keeps its width when another
    // choice is picked.
    int widest = metrics.horizontalAdvance(_shownLabel);
    for (const SelItem &item : _params.items)
        widest = std::max(widest, metrics.horizontalAdvance(item.label));
    // The room beside the text stays the same when the text grows. In the fixed look it is 170 -
    // 130 = 40, so a widest label of 160 gives a text width of 162 and a box of 202.
    const int arrowRoom = l.boxWidth - l.textWidth;
    l.textWidth = std::max(l.textWidth, widest + 2);
    l.boxWidth = std::max(l.boxWidth, l.textWidth + arrowRoom);
    l.entryTextWidth = std::max(l.entryTextWidth, widest + 2);
    return l;
}

void SelectWidget::build()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _caption = new QLabel(this);
    _caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(_caption);
    _box = makeBox(QStringLiteral("selectBox"), this);
    // The box is a plain QWidget without a click signal, so its mouse presses are caught in
    // eventFilter().
    _box->installEventFilter(this);
    auto *inner = new QHBoxLayout(_box);
    inner->setSpacing(0);
    // Reparenting gives the prefix to the box. The fixed look does not show one, and look() does
    // not count it there either.
    if (_params.prefix && !_fixed) {
        _params.prefix->setParent(_box);
        inner->addWidget(_params.prefix);
    }
    _text = new QLabel(_box);
    QFont f = _text->font();
    f.setPixelSize(shownTextPixels);
    _text->setFont(f);
    _text->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    inner->addWidget(_text);
    inner->addStretch(1);
    _arrow = new SvgIcon(kit::iconPath("arrow_down"), 25, QColor::fromRgba(0xFF555555), _box);
    inner->addWidget(_arrow);
    row->addWidget(_box);
    row->addStretch(1);
}

// Replaces all parameters, including the value and the callback. The prefix is compared by
// pointer: the same widget stays where it is, while a different one takes its place and the old
// one is deleted. A caller must not use the old prefix afterwards. deleteLater() allows this call
// to come from a handler of the old prefix itself.
void SelectWidget::setParams(SelectWidgetParams params)
{
    QWidget *oldPrefix = _params.prefix;
    _params = std::move(params);
    if (_params.prefix != oldPrefix) {
        if (oldPrefix)
            oldPrefix->deleteLater();
        if (_params.prefix && !_fixed) {
            _params.prefix->setParent(_box);
            static_cast<QHBoxLayout *>(_box->layout())->insertWidget(0, _params.prefix);
        }
    }
    redraw();
}

// Sets the shown value without calling onChange. An empty optional shows no choice.
void SelectWidget::setValue(std::optional<QVariant> value)
{
    _params.value = std::move(value);
    redraw();
}

// Finds the label for the current value; with duplicate values the first item wins. Since each
// redraw() runs this, _params.value decides what is shown. A picked row therefore stays visible
// only when the page passes the new value back through setValue() or setParams().
void SelectWidget::initTitle()
{
    _selected = _params.value;
    _shownLabel.clear();
    if (!_params.value)
        return;
    for (const SelItem &item : _params.items) {
        if (sameChoiceValue(item.value, *_params.value)) {
            _shownLabel = item.label;
            return;
        }
    }
    // A value that matches no choice shows no choice (not the label of an earlier value).
}

void SelectWidget::redraw()
{
    // The label has to be known before look() is called, because fitToTexts() measures it.
    initTitle();
    const Look l = look();
    const bool showCaption = _fixed || _params.label.has_value();
    _caption->setVisible(showCaption);
    if (showCaption) {
        _caption->setText(_params.label.value_or(QString()) + l.captionSuffix);
        kit::setStyleSheet(_caption, AppTextStyle::setColorStyle().css());
        _caption->setFixedWidth(l.captionWidth);
    }
    _box->setFixedSize(l.boxWidth, l.boxHeight);
    _box->layout()->setContentsMargins(l.paddingLeft, 0, l.paddingRight, 0);
    // A decoration from the parameters wins over the grey of a disabled control. The fixed look
    // uses neither and keeps the default box.
    BoxDecoration decoration;
    if (_params.decoration && !_fixed)
        decoration = *_params.decoration;
    else if (_params.disabled && !_fixed)
        decoration.fill = QColor::fromRgba(0xFFF0F0F0);
    kit::setStyleSheet(_box, boxStyle(_box->objectName(), decoration));
    _text->setFixedWidth(l.textWidth);
    const QString shown = l.elide ? QFontMetrics(_text->font()).elidedText(_shownLabel, Qt::ElideRight, l.textWidth)
                                  : _shownLabel;
    _text->setText(shown);
    _text->setToolTip({});
    _arrow->setIcon(kit::iconPath(_open ? "arrow_up" : "arrow_down"));
}

// Builds a popup from the current items and shows it under the box. Returns false and changes
// nothing visible when the list is already open, has no items or may not be opened.
bool SelectWidget::openList()
{
    const Look l = look();
    if (_open || _params.items.isEmpty() || !l.openable)
        return false;
    _open = true;
    auto *popup = new ChoicePopup(this);
    _popup = popup;
    QFont entryFont = font();
    entryFont.setPixelSize(shownTextPixels);
    for (const SelItem &item : _params.items) {
        auto *entry = new QListWidgetItem(QFontMetrics(entryFont).elidedText(item.label, Qt::ElideRight, l.entryTextWidth));
        entry->setFont(entryFont);
        entry->setSizeHint(QSize(l.entryTextWidth, l.entryHeight));
        const bool selected = _selected && sameChoiceValue(item.value, *_selected);
        entry->setForeground(selected ? AppColors::theme() : QColor(Qt::black));
        entry->setData(Qt::UserRole, selected);
        popup->list()->addItem(entry);
    }
    const int rows = static_cast<int>(_params.items.size());
    // At most eight rows are visible and the rest scroll. With entries 48 high, 3 items give 154
    // and 12 items give 394.
    const int listHeight = std::min(rows, 8) * l.entryHeight + 10;
    // The list starts 5 to the right of the box's left edge, so 5 less in width lets both end at
    // the same right edge. In the fixed look that is 165, unless long labels need more.
    popup->resize(std::max(l.boxWidth - 5, l.entryTextWidth + 32), listHeight);
    connect(popup, &ChoicePopup::chosen, this, [this](int row) { onChosen(row); });
    connect(popup, &ChoicePopup::dismissed, this, [this] { onDismissed(); });
    popup->move(_box->mapToGlobal(QPoint(5, l.listOffsetY)));
    popup->show();
    // Only now does the arrow turn up, since redraw() reads _open.
    redraw();
    return true;
}

void SelectWidget::onChosen(int row)
{
    if (row < 0 || row >= _params.items.size())
        return;
    const QVariant value = _params.items.at(row).value;
    _selected = value;
    // A picked row sends no dismissed signal, so the open flag has to be cleared here too.
    _open = false;
    // The callback and the value are copied first. The page may call setParams() from inside the
    // callback, which would replace the originals while they are in use.
    const auto onChange = _params.onChange;
    QPointer<SelectWidget> self(this);
    if (onChange)
        guarded([&] { onChange(value); });
    if (self) // the page may have rebuilt or removed the control in its callback
        redraw();
}

// The list was closed without a choice: the value stays and onChange is not called.
void SelectWidget::onDismissed()
{
    _open = false;
    redraw();
}

bool SelectWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _box && event->type() == QEvent::MouseButtonPress) {
        // Only the left button opens the list, but presses of the other buttons on the box are
        // consumed as well.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            openList();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
FixedSelectWidget::FixedSelectWidget(SelectWidgetParams params, QWidget *parent)
    : SelectWidget(std::move(params), true, parent)
{
}

// captionWidth is a minimum: the caption still grows when its text needs more.
FixedSelectWidget::FixedSelectWidget(SelectWidgetParams params, int captionWidth, QWidget *parent)
    : SelectWidget(std::move(params), true, parent, captionWidth)
{
}

// The constants of the fixed look. Padding 8, text 130 and arrow 25 make 163 of the 170, and the
// stretch takes the rest. openable is set here regardless of the parameters, so the disabled flag
// has no effect on this look.
SelectWidget::Look SelectWidget::fixedLook()
{
    Look l;
    l.fixed = true;
    l.captionWidth = 100;
    l.boxWidth = 170;
    l.boxHeight = 30;
    l.paddingLeft = 8;
    l.paddingRight = 0;
    l.textWidth = 130;
    l.elide = false;
    l.listOffsetY = 30;
    l.entryHeight = 48;
    l.entryTextWidth = 102;
    l.openable = true;
    l.captionSuffix = QStringLiteral("：");
    return l;
}

// ---------------------------------------------------------------------------------------------
namespace fuzzy_search {
// Keeps the items whose value contains the search text, ignoring case and preserving their order.
// The value is searched, not the label, because the card lists values. An empty search returns all
// items.
QList<SelItem> filterItems(const QList<SelItem> &items, const QString &searchText)
{
    if (searchText.isEmpty())
        return items;
    const QString needle = searchText.toLower();
    QList<SelItem> found;
    for (const SelItem &item : items)
        if (item.value.toString().toLower().contains(needle))
            found.append(item);
    return found;
}
} // namespace fuzzy_search

FuzzySearchWidget::FuzzySearchWidget(FuzzySearchWidgetParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _caption = new QLabel(this);
    _caption->setFixedWidth(130);
    row->addWidget(_caption);
    _box = makeBox(QStringLiteral("fuzzyBox"), this);
    _box->setFixedSize(210, 35);
    _box->setStyleSheet(boxStyle(_box->objectName(), BoxDecoration{}));
    _box->installEventFilter(this);
    auto *inner = new QHBoxLayout(_box);
    inner->setContentsMargins(8, 0, 8, 0);
    _text = new QLabel(_box);
    QFont f = _text->font();
    f.setPixelSize(shownTextPixels);
    _text->setFont(f);
    _text->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    inner->addWidget(_text, 1);
    _arrow = new SvgIcon(kit::iconPath("arrow_down"), 20, QColor::fromRgba(0xFF555555), _box);
    inner->addWidget(_arrow);
    row->addWidget(_box);
    row->addStretch(1);
    kit::watch(this, [this] { redraw(); });
}

// Same order as in SelectWidget: cut the connections, then delete the card while the members still
// exist.
FuzzySearchWidget::~FuzzySearchWidget()
{
    if (_card) {
        _card->disconnect(this);
        delete _card.data();
    }
}

// An open card shows the new items at once, still filtered by the current search text. The chosen
// value is left as it is.
void FuzzySearchWidget::setItems(QList<SelItem> items)
{
    _params.items = std::move(items);
    refill();
}

void FuzzySearchWidget::redraw()
{
    // The caption as the other captions of a form (" :" after it), 130 wide or what it needs.
    _caption->setText(translate(QStringLiteral("printerModel")) + QStringLiteral(" :"));
    kit::setStyleSheet(_caption, AppTextStyle::setColorStyle().css());
    _caption->ensurePolished();
    _caption->setFixedWidth(std::max(130, _caption->fontMetrics().horizontalAdvance(_caption->text()) + 4));
    // A long model name is shortened, the whole name in its tooltip.
    const QString chosen = _chosen.value_or(QString());
    // The box has 210 - 8 - 8 - 20 = 174 left beside its padding and arrow, before the layout's
    // spacing, so the text is cut at 170.
    const QString shown = QFontMetrics(_text->font()).elidedText(chosen, Qt::ElideRight, 170);
    _text->setText(shown);
    _text->setToolTip(shown == chosen ? QString() : chosen);
    _arrow->setIcon(kit::iconPath(_open ? "arrow_up" : "arrow_down"));
    if (_searchField)
        _searchField->setPlaceholderText(translate(QStringLiteral("search")) + QStringLiteral("..."));
}

// The values in the order the card lists them. refill() fills the list from here and the chosen
// handler looks the row up here, so a row number is valid for both as long as the items and the
// search text are unchanged.
QStringList FuzzySearchWidget::listedValues() const
{
    QStringList values;
    for (const SelItem &item : fuzzy_search::filterItems(_params.items, _search))
        values.append(item.value.toString());
    return values;
}

void FuzzySearchWidget::toggle()
{
    if (_open)
        closeCard();
    else
        openCard();
}

void FuzzySearchWidget::openCard()
{
    _open = true;
    _search.clear();
    auto *card = new ChoicePopup(this, true);
    // The new object name and style sheet replace the framed look of the plain popup, since the
    // card draws its own border.
    card->setObjectName(QStringLiteral("fuzzyCard"));
    card->setStyleSheet(QStringLiteral("QListWidget { border: none; background: white; outline: none; }"
                                       "QListWidget::item { padding: 6px 4px; }"
                                       "QListWidget::item:hover { background: #FFF0F0F0; }"));
    // The card's constructor left only the shadow margin. The extra 10 keeps the search field and
    // the list away from the card's edge.
    const int inside = 10 + ChoicePopup::shadowMargin;
    card->layout()->setContentsMargins(inside, inside, inside, inside);
    auto *search = new QLineEdit(card);
    search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #FF9E9E9E; border-radius: 4px; padding: 4px; font-size: 12px; }"));
    search->addAction(kit::svgIcon(kit::iconPath("search")), QLineEdit::LeadingPosition);
    // Index 0 puts the field above the list that the popup already holds, and the spacing goes
    // between the two.
    static_cast<QVBoxLayout *>(card->layout())->insertWidget(0, search);
    static_cast<QVBoxLayout *>(card->layout())->insertSpacing(1, 6);
    _searchField = search;
    // Must be set before refill() below, which does nothing without a card.
    _card = card;
    connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _search = text;
        refill();
    });
    connect(card, &ChoicePopup::chosen, this, [this](int row) {
        // Read the values before _search is cleared further down. The row counts in the filtered
        // list, so row 0 after a search is the first match and not the first item.
        const QStringList values = listedValues();
        if (row < 0 || row >= values.size())
            return;
        const QString value = values.at(row);
        _chosen = value;
        _open = false;
        _search.clear();
        redraw();
        // The callback comes last, when the flag, the search text and the box already show the new
        // state.
        if (_params.onSelect)
            guarded([&] { _params.onSelect(value); });
    });
    connect(card, &ChoicePopup::dismissed, this, [this] {
        _open = false;
        _search.clear();
        redraw();
    });
    refill();
    // Under the box, which follows its caption when the caption needs more than its 130.
    card->placeCard(mapToGlobal(QPoint(_box->x(), 48)), QSize(210, 300));
    card->show();
    // Typing can start at once, without a click into the field.
    search->setFocus();
    redraw();
}

void FuzzySearchWidget::closeCard()
{
    if (_card)
        _card->hide(); // reports dismissed: the flag and the search text are cleared there
    // Repeated here so that the state is also reset when there is no card left to report it.
    _open = false;
    _search.clear();
    redraw();
}

// Rebuilds the list from the current items and search text. It does nothing while no card exists;
// openCard() fills a new card itself.
void FuzzySearchWidget::refill()
{
    if (!_card)
        return;
    QListWidget *list = _card->list();
    list->clear();
    for (const QString &value : listedValues())
        list->addItem(value);
}

bool FuzzySearchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _box && event->type() == QEvent::MouseButtonPress) {
        // The left button opens or closes the card; other presses on the box are consumed without
        // effect.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
