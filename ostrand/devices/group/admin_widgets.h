#pragma once
// Small pieces shared by the administration dialogs and the users page: the ticked-rows table
// (GroupAbleDataTable of the group dialog and of the users page), closing the dialog that holds
// a content widget, and the "confirm" / "cancel" buttons of a form dialog.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGridLayout;
class QScrollArea;
class InsButton;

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
    QCheckBox *checkBox(int row) const;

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

// The buttons "confirm" and "cancel" of a form dialog ("cancel" closes the dialog of content).
QList<QWidget *> confirmCancelButtons(QWidget *content, std::function<void()> onConfirm);

} // namespace admin_widgets
