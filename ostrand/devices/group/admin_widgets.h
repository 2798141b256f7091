#pragma once
// Small pieces shared by the administration dialogs and the users page: the ticked-rows table
// (GroupAbleDataTable of the group dialog and of the users page), the forms' caption width,
// closing the dialog that holds a content widget, the "confirm" / "cancel" buttons of a form dialog,
// the form dialog itself and the end of a "confirm" whose state holder stored what the dialog shows.
#include "devices/account/dialog_outcome.h"
#include "orm/records.h"
#include "ui_kit/design_size.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QGridLayout;
class QScrollArea;
class InsButton;
class WidgetDialog;

namespace admin_widgets {

// A table of text rows with a check box before the first column of each row. The owner gives
// the headers, the rows and which rows are ticked; a tick or untick of row i is reported as
// onToggle(i, ticked) and the owner redraws with the new ticks.
class CheckTable : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QStringList cells;
        bool ticked = false;
    };

    CheckTable(QStringList headers, std::function<void(int row, bool ticked)> onToggle, QWidget *parent = nullptr);
    void setRows(QList<Row> rows);
    // Height as a fraction of the window height (the table scrolls inside it).
    void setHeightFraction(double fraction);

    int rowCount() const { return _rows.size(); }
    QString cell(int row, int column) const;
    bool ticked(int row) const;
    // What a tap on the row's check box does.
    void toggle(int row);

private:
    void rebuild();
    QStringList _headers;
    std::function<void(int, bool)> _onToggle;
    QList<Row> _rows;
    QScrollArea *_scroll;
    QWidget *_body = nullptr;
    QList<QCheckBox *> _boxes;
    double _heightFraction = 0.5;
};

// Closes the dialog whose content holds `content` (nothing when it is not in a dialog).
void closeDialogOf(QWidget *content);

// One caption width for every row of a form, so that its boxes line up: `atLeast`, or what the
// longest of the captions (translation keys, shown followed by " :") needs in the language shown.
Dim captionWidth(std::initializer_list<const char *> keys, Dim atLeast);

// The buttons "confirm" and "cancel" of a form dialog ("cancel" closes the dialog of content).
QList<QWidget *> confirmCancelButtons(QWidget *content, std::function<void()> onConfirm);

// A form dialog over context, not yet presented: content, `width` (a fraction of the window
// width), the close icon and the buttons "confirm" (onConfirm) and "cancel".
WidgetDialog *formDialog(QWidget *context, QWidget *content, const QString &title, double width, std::function<void()> onConfirm);

// Runs a confirm task fire-and-forget, its answer dropped.
void spawnConfirm(QCoro::Task<bool> task);

// The "confirm" press of a content whose confirm() answers a task: starts it while the content
// still exists.
template <class Content>
std::function<void()> spawnConfirmOf(Content *content)
{
    QPointer<Content> page(content);
    return [page] {
        if (page)
            spawnConfirm(page->confirm());
    };
}

// The end of a dialog's "confirm": awaits the state holder's save; when it answers done, runs
// onDone (the owner's callback, which reloads its lists) and closes the dialog of content,
// unless content is gone by then. Answers whether the dialog was closed.
QCoro::Task<bool> finishDialog(QWidget *content, QCoro::Task<DialogOutcome> save, std::function<void()> onDone);

} // namespace admin_widgets
