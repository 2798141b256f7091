#pragma once
// Logs: the operation log page of the settings navigation. One scrolling list on a white
// ground: the title "recentNews", then one line per operation-log row in the order the database
// returns them ("yyyy-M-dd HH:mm" local time, a small gap, the user, directly followed by the
// content). Lines are formatted only when they scroll into view.
//
// The rows are read once, when the page is made; rows written later appear the next time the
// page is made. A database that cannot be opened or read is left to the error hook (logged,
// not shown): the page then shows the title alone. GUI thread only.
#include "databases/log_entities.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QListView;

// The title row followed by one row per operation-log line.
class LogsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LogsListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    void setRows(QList<LogsEntity> rows);
    const QList<LogsEntity> &rows() const { return _rows; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The line of one operation-log row.
    static QString lineText(const LogsEntity &row);

private:
    QList<LogsEntity> _rows;
};

class Logs : public QWidget {
    Q_OBJECT
public:
    explicit Logs(QWidget *parent = nullptr);

    // Reads all rows and redraws (started when the page is made).
    QCoro::Task<void> _getLogsList();

    const QList<LogsEntity> &logs() const { return _model->rows(); }
    bool loaded() const { return _loaded; }
    QListView *listView() const { return _list; }
    LogsListModel *model() const { return _model; }

private:
    static QCoro::Task<void> loadInto(QPointer<Logs> self);

    LogsListModel *_model;
    QListView *_list;
    bool _loaded = false;
};
