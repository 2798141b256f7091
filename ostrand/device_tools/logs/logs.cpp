#include "device_tools/logs/logs.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "databases/app_database.h"
#include "ui_kit/design_size.h"

#include <QFont>
#include <QListView>
#include <QPalette>
#include <QVBoxLayout>

void LogsListModel::setRows(QList<LogsEntity> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

int LogsListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1 + int(_rows.size()); }

QString LogsListModel::lineText(const LogsEntity &row)
{
    const QString when = row.createdAt ? time_data::getFormatDate(*row.createdAt) : QString();
    return when + QStringLiteral("    ") + row.user + row.content;
}

QVariant LogsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const bool title = index.row() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return title ? translate(QStringLiteral("recentNews")) : lineText(_rows.at(index.row() - 1));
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
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

Logs::Logs(QWidget *parent) : QWidget(parent), _model(new LogsListModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _list = new QListView(this);
    _list->setModel(_model);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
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

QCoro::Task<void> Logs::_getLogsList() { return loadInto(QPointer<Logs>(this)); }

QCoro::Task<void> Logs::loadInto(QPointer<Logs> self)
{
    AppDatabase *database = co_await GlobalDB::instance().database();
    QList<LogsEntity> rows = co_await database->logsDao().findAll();
    if (!self)
        co_return;
    self->_model->setRows(std::move(rows));
    self->_loaded = true;
}
