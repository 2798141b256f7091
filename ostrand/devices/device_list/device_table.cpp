#include "devices/device_list/device_table.h"

#include "core/tool/localization.h"
#include "devices/device_list/device_list_state.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/dotted_line.h"
#include "ui_kit/kit_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace device_list {

namespace {

const char *const headerKeys[GroupAbleDataTable::columnCount] = {"status", "name", "model",
                                                                "interface", "serialNumber", "version"};
constexpr int rowPadding = 4;   // above and below a row's text
constexpr int boxGap = 4;       // left of the tick box, and between it and the status text
constexpr int separatorRoom = 2 * DottedLine::inset + DottedLine::dashWidth;
constexpr int selectAllWidth = 60;

// At most two lines of the text in the width; the second ends with an ellipsis when the text
// goes on.
QStringList twoLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 1)
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
        else
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void drawDashes(QPainter *painter, int x, int top, int height)
{
    for (QRectF dash : DottedLine::dashRects(height)) {
        dash.translate(x - DottedLine::inset, top);
        painter->fillRect(dash, DottedLine::dashColor());
    }
}

QSize indicatorSize(const QWidget *widget)
{
    const QStyle *style = widget ? widget->style() : QApplication::style();
    return {style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
            style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget)};
}

// Where a status cell's tick box goes.
QRect boxRect(const QRect &cell, const QWidget *widget)
{
    const QSize size = indicatorSize(widget);
    return QRect(QPoint(cell.left() + boxGap, cell.top() + (cell.height() - size.height()) / 2), size);
}

int lineHeight()
{
    return std::max(QFontMetrics(AppTextStyle::setColorStyle().font()).lineSpacing(),
                    QFontMetrics(AppTextStyle::setGroupStyle().font()).lineSpacing());
}

// Draws every cell: the tick box and the status text of status cells, the centred text of the
// others (two lines at most), the dotted separator on the right of all but the last column.
// Tick taps and double taps go to the table's callbacks.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(std::function<void(const QModelIndex &)> onTick,
                 std::function<void(const QModelIndex &)> onDoubleTap, QObject *parent)
        : QStyledItemDelegate(parent), _onTick(std::move(onTick)), _onDoubleTap(std::move(onDoubleTap))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QRect cell = option.rect;
        const bool title = index.data(DeviceTableModel::TitleRole).toBool();
        const bool status = index.column() == DeviceTableModel::statusColumn && !title;
        QRect textRect = cell.adjusted(separatorRoom / 2, rowPadding, -separatorRoom / 2, -rowPadding);
        if (status) {
            const QRect box = boxRect(cell, option.widget);
            QStyleOptionButton check;
            check.rect = box;
            check.state = QStyle::State_Enabled
                          | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);
            textRect.setLeft(box.right() + 1 + boxGap);
        }
        const TextStyle &look = title ? AppTextStyle::setGroupStyle()
                                : status && !index.data(DeviceTableModel::ConnectedRole).toBool()
                                    ? AppTextStyle::setDescStyle()
                                    : AppTextStyle::setColorStyle();
        const QFont font = look.font();
        painter->setFont(font);
        painter->setPen(look.color);
        const QStringList lines = twoLines(index.data(Qt::DisplayRole).toString(), font, std::max(1, textRect.width()));
        const int spacing = QFontMetrics(font).lineSpacing();
        const int top = textRect.top() + (textRect.height() - spacing * int(lines.size())) / 2;
        for (int i = 0; i < lines.size(); ++i)
            painter->drawText(QRect(textRect.left(), top + i * spacing, textRect.width(), spacing),
                              Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
        if (index.column() < DeviceTableModel::columns - 1)
            drawDashes(painter, cell.right() + 1 - separatorRoom / 2, cell.top() + rowPadding,
                       cell.height() - 2 * rowPadding);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {0, 2 * lineHeight() + 2 * rowPadding};
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (index.data(DeviceTableModel::TitleRole).toBool())
            return false;
        const auto type = event->type();
        if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool onBox = index.column() == DeviceTableModel::statusColumn
                           && boxRect(option.rect, option.widget).contains(mouse->position().toPoint());
        if (type == QEvent::MouseButtonRelease) {
            if (!onBox)
                return false;
            _onTick(index);
            return true;
        }
        // A double tap on the box is two taps of it; elsewhere it connects or toggles.
        if (!onBox)
            _onDoubleTap(index);
        return true;
    }

private:
    std::function<void(const QModelIndex &)> _onTick;
    std::function<void(const QModelIndex &)> _onDoubleTap;
};

// The header row: a dotted separator between the column titles.
class HeaderRow : public QWidget {
public:
    std::function<QList<int>()> separators;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!separators)
            return;
        QPainter painter(this);
        for (int x : separators())
            drawDashes(&painter, x, rowPadding, height() - 2 * rowPadding);
    }
};

QLabel *headerLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

GroupAbleDataTable::GroupAbleDataTable(Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _callbacks(std::move(callbacks)), _model(new DeviceTableModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new HeaderRow(this);
    _header = header;
    _selectAll = new QCheckBox(_header);
    for (int c = 0; c < columnCount; ++c)
        _headerLabels.append(headerLabel(_header));
    layout->addWidget(_header);
    connect(_selectAll, &QCheckBox::clicked, this, [this](bool ticked) {
        if (_callbacks.onSelectAll)
            _callbacks.onSelectAll(ticked);
        syncSelectAll();
    });

    _view = new QTableView(this);
    _view->setModel(_model);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setShowGrid(false);
    _view->setWordWrap(false);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setFocusPolicy(Qt::NoFocus);
    _view->setMouseTracking(true);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->horizontalHeader()->hide();
    _view->verticalHeader()->hide();
    // Every column a sixth of the width, set here whenever the view's width changes.
    _view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->horizontalHeader()->setMinimumSectionSize(0);
    _view->viewport()->installEventFilter(this);
    // Every row is as high as two lines: nothing is measured per row.
    _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->setItemDelegate(new CellDelegate(
        [this](const QModelIndex &index) {
            if (const ItemPtr item = _model->itemAt(index.row()); item && _callbacks.onToggle)
                _callbacks.onToggle(item);
        },
        [this](const QModelIndex &index) {
            if (const ItemPtr item = _model->itemAt(index.row()); item && _callbacks.onDoubleTap)
                _callbacks.onDoubleTap(item, index.column());
        },
        _view));
    layout->addWidget(_view, 1);
    header->separators = [this] {
        QList<int> xs;
        for (int c = 0; c + 1 < columnCount; ++c)
            xs.append(_view->x() + _view->columnViewportPosition(c + 1) - separatorRoom / 2);
        return xs;
    };
    connect(_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { layoutHeader(); });

    kit::watch(this, [this] {
        for (int c = 0; c < columnCount; ++c)
            _headerLabels[c]->setText(translate(QString::fromLatin1(headerKeys[c])));
        restyle();
        _model->textsChanged();
    });
}

void GroupAbleDataTable::setGroups(QList<Group> groups)
{
    _model->setGroups(std::move(groups));
    syncSelectAll();
}

void GroupAbleDataTable::ticksChanged(const QList<qint64> &deviceIds)
{
    _model->ticksChanged(deviceIds);
    syncSelectAll();
}

void GroupAbleDataTable::syncSelectAll()
{
    const QSignalBlocker block(_selectAll);
    _selectAll->setChecked(allSelected(_model->groups()));
}

ItemPtr GroupAbleDataTable::deviceItem(int deviceRow) const { return _model->itemAt(_model->tableRowOfDevice(deviceRow)); }

QString GroupAbleDataTable::cellText(int deviceRow, int column) const
{
    return _model->cellText(_model->tableRowOfDevice(deviceRow), column);
}

bool GroupAbleDataTable::ticked(int deviceRow) const
{
    return _model->index(_model->tableRowOfDevice(deviceRow), statusColumn).data(Qt::CheckStateRole).toInt()
           == Qt::Checked;
}

QRect GroupAbleDataTable::cellRect(int deviceRow, int column) const
{
    const QModelIndex index = _model->index(_model->tableRowOfDevice(deviceRow), column);
    if (!index.isValid())
        return {};
    _view->scrollTo(index);
    return _view->visualRect(index);
}

QRect GroupAbleDataTable::tickBoxRect(int deviceRow) const
{
    const QRect cell = cellRect(deviceRow, statusColumn);
    return cell.isValid() ? boxRect(cell, _view) : QRect();
}

QStringList GroupAbleDataTable::titleRows() const
{
    QStringList out;
    for (int row = 0; row < _model->rowCount(); ++row)
        if (!_model->itemAt(row))
            out.append(_model->cellText(row, statusColumn));
    return out;
}

QStringList GroupAbleDataTable::headers() const
{
    QStringList out;
    for (const QLabel *h : _headerLabels)
        out.append(h->text());
    return out;
}

void GroupAbleDataTable::doubleTap(int deviceRow, int column)
{
    const ItemPtr item = deviceItem(deviceRow);
    if (item && _callbacks.onDoubleTap)
        _callbacks.onDoubleTap(item, column);
}

void GroupAbleDataTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

bool GroupAbleDataTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void GroupAbleDataTable::fitColumns()
{
    const int width = _view->viewport()->width();
    for (int c = 0; c < columnCount; ++c)
        _view->setColumnWidth(c, width * (c + 1) / columnCount - width * c / columnCount);
    layoutHeader();
}

void GroupAbleDataTable::restyle()
{
    for (QLabel *label : _headerLabels)
        AppTextStyle::setColorStyle().applyTo(label);
    const int height = 2 * lineHeight() + 2 * rowPadding;
    _view->verticalHeader()->setMinimumSectionSize(height);
    _view->verticalHeader()->setDefaultSectionSize(height);
    _header->setFixedHeight(height);
    layoutHeader();
}

void GroupAbleDataTable::layoutHeader()
{
    const int height = _header->height();
    for (int c = 0; c < columnCount; ++c) {
        const int left = _view->x() + _view->columnViewportPosition(c);
        const int width = _view->columnWidth(c);
        if (c == 0) {
            // The select-all box in a 60-wide area before the first title.
            const QSize box = _selectAll->sizeHint();
            _selectAll->setGeometry(left + (selectAllWidth - box.width()) / 2, (height - box.height()) / 2,
                                    box.width(), box.height());
            _headerLabels[c]->setGeometry(left + selectAllWidth, 0, std::max(0, width - selectAllWidth), height);
        } else {
            // The header boxes of columns 2 to 6 are 10 narrower than a cell.
            _headerLabels[c]->setGeometry(left + 5, 0, std::max(0, width - 10), height);
        }
    }
    _header->update();
}

} // namespace device_list
