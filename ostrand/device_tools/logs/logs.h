#pragma once
// Logs: the operation log page of the settings navigation. One scrolling list on a white
// ground: the title "recentNews", then one line per operation-log row in the order the database
// returns them: the time ("yyyy-M-dd HH:mm" local time), the user and the content, each in a
// column of its own (LogsLineDelegate). Lines are formatted only when they scroll into view.
//
// The rows are read when the page is made and again each time the page is shown (the
// navigation keeps the page): rows written meanwhile are added at the end of the list when the
// rows read before are still its start, otherwise the list is read anew. A database that cannot
// be opened or read is left to the error hook (logged, not shown): the page then shows the
// title alone. GUI thread only.
#include "databases/log_entities.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QListView;

// The title row followed by one row per operation-log line.
class LogsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The parts of a line, apart (the title row has none).
    enum Role { TimeRole = Qt::UserRole + 1, UserRole, ContentRole };

    explicit LogsListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    // Takes the rows as the database answered them: rows added after the ones shown are
    // inserted (the shown lines stay), any other change resets the list.
    void setRows(QList<LogsEntity> rows);
    const QList<LogsEntity> &rows() const { return _rows; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The line of one operation-log row as text: time, user and content apart.
    static QString lineText(const LogsEntity &row);
    static QString timeText(const LogsEntity &row);

private:
    QList<LogsEntity> _rows;
};

// Paints a log line in three columns (time, user, content); the title row as plain text.
class LogsLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Left edges of the user and the content columns for a font.
    static int userColumn(const QFont &font);
    static int contentColumn(const QFont &font);
};

class Logs : public QWidget {
    Q_OBJECT
public:
    explicit Logs(QWidget *parent = nullptr);

    // Reads all rows and redraws (started when the page is made and when it is shown again).
    QCoro::Task<void> _getLogsList();

    const QList<LogsEntity> &logs() const { return _model->rows(); }
    bool loaded() const { return _loaded; }
    // Reads finished since the page was made.
    int readCount() const { return _reads; }
    QListView *listView() const { return _list; }
    LogsListModel *model() const { return _model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<void> loadInto(QPointer<Logs> self);

    LogsListModel *_model;
    QListView *_list;
    bool _loaded = false;
    bool _shownOnce = false;
    int _reads = 0;
};
