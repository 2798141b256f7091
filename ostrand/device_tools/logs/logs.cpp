/*
 * Shows the operation log as a list under a title row. The page reads all rows from the database
 * in a coroutine and hands them to the model, which appends or resets depending on how they
 * compare with the rows it holds. The view asks the model for text and fonts, and the delegate
 * paints each line from the separate time, user and content roles. Model rows are one ahead of log
 * rows throughout, because row 0 is the title.
 */
#include "device_tools/logs/logs.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "databases/app_database.h"
#include "ui_kit/design_size.h"

#include <QFont>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QPalette>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Compares the id and everything a line shows, so a row edited in place makes setRows reset the
// list instead of keeping the old text.
bool sameRow(const LogsEntity &a, const LogsEntity &b)
{
    return a.id == b.id && a.user == b.user && a.content == b.content && a.createdAt == b.createdAt;
}

} // namespace

void LogsListModel::setRows(QList<LogsEntity> rows)
{
    const qsizetype shown = _rows.size();
    // The size is checked first because std::equal reads as many new rows as there are old ones
    // and would run past the end of a shorter list. With 3 rows shown and 5 read, of which the
    // first 3 match, model rows 4 to 5 are inserted.
    const bool extends = rows.size() >= shown && std::equal(_rows.cbegin(), _rows.cend(), rows.cbegin(), sameRow);
    if (!extends) {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
        return;
    }
    // Nothing was added; an insertion range would end before it starts.
    if (rows.size() == shown)
        return;
    // Row 0 is the title: the log's row i is the model's row i + 1.
    beginInsertRows({}, int(shown) + 1, int(rows.size()));
    // Has to happen between the begin and end calls, since rowCount follows _rows and the view
    // expects the count to change there.
    _rows = std::move(rows);
    endInsertRows();
}

// Counts the title, so an empty log still has one row; list items have no children.
int LogsListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1 + int(_rows.size()); }

QString LogsListModel::timeText(const LogsEntity &row)
{
    return row.createdAt ? time_data::getFormatDate(*row.createdAt) : QString();
}

QString LogsListModel::lineText(const LogsEntity &row)
{
    const QString gap = QStringLiteral("    ");
    return timeText(row) + gap + row.user + gap + row.content;
}

QVariant LogsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const bool title = index.row() == 0;
    switch (role) {
    case Qt::DisplayRole:
        // The delegate draws log lines from the other roles but inherits its size hint, so this
        // text and the font below still determine the size of a row.
        return title ? translate(QStringLiteral("recentNews")) : lineText(_rows.at(index.row() - 1));
    case TimeRole:
        // The invalid value is how the delegate recognises the title. A log row without a time
        // gives an empty but valid string and is still painted in columns.
        return title ? QVariant() : QVariant(timeText(_rows.at(index.row() - 1)));
    case UserRole:
        return title ? QVariant() : QVariant(_rows.at(index.row() - 1).user);
    case ContentRole:
        return title ? QVariant() : QVariant(_rows.at(index.row() - 1).content);
    case Qt::FontRole: {
        QFont font;
        font.setPixelSize(int(DesignSize::sp(title ? 24 : 18)));
        font.setBold(title);
        return font;
    }
    default:
        return {};
    }
}

Qt::ItemFlags LogsListModel::flags(const QModelIndex &index) const
{
    // Leaves out the selectable flag: rows are only for reading.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

int LogsLineDelegate::userColumn(const QFont &font)
{
    // The widest time ("yyyy-MM-dd HH:mm") and a gap.
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("8888-88-88 88:88")) + int(DesignSize::w(24));
}

// Leaves room for twelve letters "M" and a gap after the user column. It depends on the font, so
// measuring and painting must use the same one for the columns to line up.
int LogsLineDelegate::contentColumn(const QFont &font)
{
    return userColumn(font) + QFontMetrics(font).horizontalAdvance(QLatin1Char('M')) * 12 + int(DesignSize::w(24));
}

void LogsLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(LogsListModel::TimeRole).isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QFont font = index.data(Qt::FontRole).value<QFont>();
    const QFontMetrics metrics(font);
    const QRect r = option.rect;
    const int userX = r.left() + userColumn(font);
    const int contentX = r.left() + contentColumn(font);
    painter->save();
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Text));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->drawText(QRect(r.left(), r.top(), userX - r.left(), r.height()), flags,
                      index.data(LogsListModel::TimeRole).toString());
    // Stops 12 units short of the content column, so a shortened name does not touch the text
    // after it.
    const int userWidth = contentX - userX - int(DesignSize::w(12));
    painter->drawText(QRect(userX, r.top(), userWidth, r.height()), flags,
                      metrics.elidedText(index.data(LogsListModel::UserRole).toString(), Qt::ElideRight, userWidth));
    // The width is held at zero when the view is narrower than the first two columns.
    painter->drawText(QRect(contentX, r.top(), std::max(0, r.right() - contentX), r.height()), flags,
                      metrics.elidedText(index.data(LogsListModel::ContentRole).toString(), Qt::ElideRight,
                                         std::max(0, r.right() - contentX)));
    // The view uses one painter for all its rows, so the font and pen set here must not leak into
    // the next one.
    painter->restore();
}

Logs::Logs(QWidget *parent) : QWidget(parent), _model(new LogsListModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _list = new QListView(this);
    _list->setModel(_model);
    // Given the list as parent because a view does not take ownership of its delegate.
    _list->setItemDelegate(new LogsLineDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The title is set in a larger font, so the rows differ in height.
    _list->setUniformItemSizes(false);
    _list->setSpacing(6);
    QPalette pal = _list->palette();
    pal.setColor(QPalette::Base, Qt::white);
    _list->setPalette(pal);
    column->addWidget(_list);
    // The title follows the language.
    connect(&Localization::instance(), &Localization::localeChanged, this,
            [this] { emit _model->dataChanged(_model->index(0), _model->index(0)); });
    spawn(_getLogsList());
}

void Logs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window, and do
    // not cause a read.
    if (event->spontaneous())
        return;
    // The first show follows the read of the page's making.
    if (_shownOnce)
        spawn(_getLogsList());
    _shownOnce = true;
}

QCoro::Task<void> Logs::_getLogsList() { return loadInto(QPointer<Logs>(this)); }

// Static with a guarded pointer, because the page may be destroyed during either wait. The check
// comes after the last wait, and nothing waits between it and the use of the members.
QCoro::Task<void> Logs::loadInto(QPointer<Logs> self)
{
    AppDatabase *database = co_await GlobalDB::instance().database();
    QList<LogsEntity> rows = co_await database->logsDao().findAll();
    if (!self)
        co_return;
    // Reached only when both waits succeeded; after a failed read the rows, the loaded flag and
    // the count stay as they were.
    self->_model->setRows(std::move(rows));
    self->_loaded = true;
    ++self->_reads;
}
