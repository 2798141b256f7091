/*
 * Shows groups of devices as rows of plain widgets under a fixed header, inside a scroll area.
 * setGroups() and the callback given to kit::watch both end in rebuild(), which throws the old
 * rows away and makes new ones from _groups. The ticks shown are read from _selectedIds and
 * allSelected() during that rebuild. Taps travel the other way, out through _callbacks; the table
 * does not change _selectedIds itself. _deviceRows links the two directions: its index is stored
 * on the cell widgets, and a double click uses it to find the device again.
 */
#include "devices/device_list/device_table.h"

#include "core/tool/localization.h"
#include "devices/device_list/device_list_state.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/design_size.h"
#include "ui_kit/dotted_line.h"
#include "ui_kit/kit_support.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace device_list {

namespace {

// Translation keys in column order, so the index is the column number. They stay keys here and are
// translated each time the watch callback runs.
const char *const headerKeys[GroupAbleDataTable::columnCount] = {"status", "name", "model",
                                                                "interface", "serialNumber", "version"};

// The parent may be null: rebuild() makes its cells that way, and makeRow() then gives them their
// row as parent.
QLabel *cellLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    AppTextStyle::setColorStyle().applyTo(label);
    return label;
}

// A centred text of at most two lines; what does not fit ends with an ellipsis. text() keeps
// the whole text.
class TwoLineLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Caps the height at two text lines plus 2 pixels, so a long text cannot make its row taller.
    // With a line spacing of 20, a text that wants 60 asks for 42.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {QLabel::sizeHint().width(), std::min(QLabel::sizeHint().height(), metrics.lineSpacing() * 2 + 2)};
    }
    // A minimum width of 0 lets the layout make the label narrower than its text; painting then
    // wraps and shortens the text to fit.
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).lineSpacing()}; }
    bool hasHeightForWidth() const override { return false; }

protected:
    // Replaces QLabel's own painting and centres the block of lines vertically. With a height of
    // 50, a line spacing of 20 and two lines, top is (50 - 40) / 2 = 5 and the lines start at 5
    // and 25.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        const QStringList lines = twoLines(text(), font(), std::max(1, width()));
        const int top = (height() - metrics.lineSpacing() * int(lines.size())) / 2;
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRect(0, top + i * metrics.lineSpacing(), width(), metrics.lineSpacing()),
                             Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
    }

private:
    // Lets QTextLayout find the break after the first line, then treats the whole remainder as the
    // second line. A text that fits on one line gives a list of one.
    static QStringList twoLines(const QString &text, const QFont &font, int width)
    {
        const QFontMetrics metrics(font);
        QTextLayout layout(text, font);
        layout.beginLayout();
        QStringList lines;
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before textStart() and textLength() are read: it decides how
            // many characters this line takes, and so where the next one starts.
            line.setLineWidth(width);
            if (lines.size() == 1) {
                // Takes the text from here to its very end, not just this line's share, so that
                // elidedText() sees the overflow and adds the ellipsis.
                lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            } else {
                // Drops the space left at the break, which would otherwise shift the centred line
                // sideways.
                lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
            }
        }
        layout.endLayout();
        return lines;
    }
};

} // namespace

// Makes the parts that live as long as the table: the header, the select-all box and the scroll
// area. The watch callback uses all of them, so it is registered last.
GroupAbleDataTable::GroupAbleDataTable(Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _callbacks(std::move(callbacks))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<QWidget *> header;
    auto *first = new QWidget(this);
    auto *firstLayout = new QHBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    _selectAll = new QCheckBox(first);
    auto *selectArea = new QWidget(first);
    auto *selectLayout = new QHBoxLayout(selectArea);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    selectLayout->addWidget(_selectAll, 0, Qt::AlignCenter);
    // The box keeps a fixed 60 pixels and the title takes the rest of the first header cell.
    selectArea->setFixedWidth(60);
    firstLayout->addWidget(selectArea);
    auto *firstTitle = cellLabel(QString(), first);
    firstLayout->addWidget(firstTitle, 1);
    _headerLabels.append(firstTitle);
    header.append(first);
    for (int c = 1; c < columnCount; ++c) {
        auto *label = cellLabel(QString(), this);
        label->setContentsMargins(5, 0, 5, 0); // header boxes of columns 2 to 6 are 10 narrower
        _headerLabels.append(label);
        header.append(label);
    }
    layout->addWidget(makeRow(header));
    // clicked comes from a user's click and not from setChecked(), so rebuild() can set the box
    // without reporting a tap. The value passed on is the state after the click.
    connect(_selectAll, &QCheckBox::clicked, this, [this](bool ticked) {
        if (_callbacks.onSelectAll)
            _callbacks.onSelectAll(ticked);
    });

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    layout->addWidget(_scroll, 1);

    // The rows are rebuilt as well as the header, because their translated texts are fixed when
    // the labels are made.
    kit::watch(this, [this] {
        for (int c = 0; c < columnCount; ++c) {
            _headerLabels[c]->setText(translate(QString::fromLatin1(headerKeys[c])));
            AppTextStyle::setColorStyle().applyTo(_headerLabels[c]); // the text size follows the window, as the rows' does
        }
        rebuild();
    });
}

void GroupAbleDataTable::setGroups(QList<Group> groups)
{
    _groups = std::move(groups);
    rebuild();
}

QStringList GroupAbleDataTable::titleRows() const
{
    QStringList out;
    for (const QLabel *t : _titles)
        out.append(t->text());
    return out;
}

QStringList GroupAbleDataTable::headers() const
{
    QStringList out;
    for (const QLabel *h : _headerLabels)
        out.append(h->text());
    return out;
}

// deviceRow counts devices across all groups and skips title rows: with groups of 2 and 3 devices,
// row 2 is the first device of the second group. A row out of range is ignored; the column is
// passed on unchecked.
void GroupAbleDataTable::doubleTap(int deviceRow, int column)
{
    if (deviceRow < 0 || deviceRow >= _deviceRows.size())
        return;
    if (_callbacks.onDoubleTap)
        _callbacks.onDoubleTap(_deviceRows[deviceRow].item, column);
}

// Handles double clicks on widgets that rebuild() marked with both properties. Returning true ends
// the event there, so a status label's double click is not handled a second time by the cell
// around it.
bool GroupAbleDataTable::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QVariant row = watched->property("deviceRow");
        const QVariant column = watched->property("column");
        if (row.isValid() && column.isValid()) {
            doubleTap(row.toInt(), column.toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Puts the cells side by side with a dotted line before each one but the first, so six cells get
// five lines. The cells become children of the row; the row itself has no parent until the caller
// adds it to a layout.
QWidget *GroupAbleDataTable::makeRow(const QList<QWidget *> &cells)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    for (int c = 0; c < cells.size(); ++c) {
        if (c > 0) {
            auto *line = new DottedLine(row);
            line->setFixedWidth(DottedLine::inset * 2 + DottedLine::dashWidth);
            layout->addWidget(line);
        }
        cells[c]->setParent(row);
        layout->addWidget(cells[c], 1); // every cell a sixth of the width
    }
    return row;
}

// Makes the whole body again from _groups, _selectedIds and the current translations. Nothing of
// the old rows is reused, so pointers to cells or tick boxes must not be kept across a call.
void GroupAbleDataTable::rebuild()
{
    {
        // Setting the box here only shows a state, so the signals that setChecked() would send are
        // held back.
        const QSignalBlocker block(_selectAll);
        _selectAll->setChecked(allSelected(_groups));
    }
    if (_body)
        _body->deleteLater();
    // Both lists point to widgets of the old body, so they are emptied before new rows are added.
    _deviceRows.clear();
    _titles.clear();
    _body = new QWidget();
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);

    for (const Group &group : _groups) {
        QList<QWidget *> title;
        auto *name = cellLabel(translate(group.name), nullptr);
        AppTextStyle::setGroupStyle().applyTo(name);
        _titles.append(name);
        title.append(name);
        // Empty cells fill the other five columns, so the title row's columns and dotted lines
        // match those of the device rows. A group without devices still gets its title row.
        for (int c = 1; c < columnCount; ++c)
            title.append(cellLabel(QString(), nullptr));
        _bodyLayout->addWidget(makeRow(title));

        for (const ItemPtr &item : group.items) {
            const orm::TbDevice &device = item->deviceRecord;
            DeviceRow shown;
            shown.item = item;
            // Taken before the row is appended, so it equals the row's later position in
            // _deviceRows.
            const int index = int(_deviceRows.size());

            auto *statusCell = new QWidget();
            auto *statusLayout = new QHBoxLayout(statusCell);
            statusLayout->setContentsMargins(0, 0, 0, 0);
            shown.box = new QCheckBox(statusCell);
            shown.box->setChecked(_selectedIds.contains(device.id));
            statusLayout->addWidget(shown.box);
            auto *status = new TwoLineLabel(translate(statusText(*item)), statusCell);
            AppTextStyle::setColorStyle().applyTo(status);
            // Any status other than 1 puts the description style on top of the normal cell style.
            if (item->status != 1)
                AppTextStyle::setDescStyle().applyTo(status);
            statusLayout->addWidget(status, 1);
            // The label, not the container around it, goes in at index 0, so that shown.cells is
            // indexed by column. The local list cells holds the container instead, because that is
            // what makeRow() has to place.
            shown.cells.append(status);
            // The item is captured by value, since the loop's reference ends with the loop while
            // the connection lasts as long as the box.
            connect(shown.box, &QCheckBox::clicked, this, [this, item] {
                if (_callbacks.onToggle)
                    _callbacks.onToggle(item);
            });

            QList<QWidget *> cells{statusCell};
            // The order must follow headerKeys from column 1 on. A device without a version shows
            // an empty cell.
            const QString texts[] = {device.name, modelText(device), interfaceText(device), serialText(device),
                                     device.version.value_or(QString())};
            for (const QString &text : texts) {
                auto *cell = cellLabel(text, nullptr);
                shown.cells.append(cell);
                cells.append(cell);
            }
            for (int c = 0; c < columnCount; ++c) {
                QWidget *target = c == 0 ? static_cast<QWidget *>(statusCell) : shown.cells[c];
                target->setProperty("deviceRow", index);
                target->setProperty("column", c);
                target->installEventFilter(this);
                // The status column needs the mark and the filter twice: a mouse event goes first
                // to the innermost widget, so a double click on the text reaches the label, and
                // one beside it reaches the container.
                if (c == 0) {
                    status->setProperty("deviceRow", index);
                    status->setProperty("column", c);
                    status->installEventFilter(this);
                }
            }
            _bodyLayout->addWidget(makeRow(cells));
            _deviceRows.append(shown);
        }
    }
    // Keeps the rows together at the top when they are shorter than the visible area.
    _bodyLayout->addStretch(1);
    // The body is handed over with its layout already filled; the scroll area then owns it.
    _scroll->setWidget(_body);
}

} // namespace device_list
