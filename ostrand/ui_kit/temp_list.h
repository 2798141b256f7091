#pragma once
// TempList: a titled, selectable list of names with a row of buttons under it (stored
// pictures, templates, vector fonts). InputDot: a bare, compact text field of a given width.
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QSpacerItem;
class InsButtonGroup;

struct TempListParams {
    QString title;                   // translation key of the heading
    QStringList items;
    QList<QWidget *> buttons;        // owned
    int selectedIndex = -1;          // outside the list: nothing highlighted
    std::function<void(int)> onSelect;
    double width = 0.2;              // the list is 0.2 of the window width, or what its 300-wide
                                     // buttons need where that is more (see TempList::redraw)
};

class TempList : public QWidget {
    Q_OBJECT
public:
    explicit TempList(TempListParams params, QWidget *parent = nullptr);
    // A page's redraw with new names or another selection; buttons stay as first given.
    void setItems(const QStringList &items, int selectedIndex);
    int selectedIndex() const { return _selected; }
    // A tap on the entry at index.
    void tap(int index);
    // The entry drawn highlighted, or -1.
    int highlightedIndex() const;
    QListWidget *list() const { return _list; }
    // The bordered box around the list.
    QWidget *box() const { return _box; }
    QLabel *titleLabel() const { return _title; }
    InsButtonGroup *buttonRow() const { return _buttons; }

private:
    void redraw();
    TempListParams _params;
    int _selected;
    QLabel *_title;
    QWidget *_box;
    QSpacerItem *_aboveBox;
    QSpacerItem *_belowBox;
    QListWidget *_list;
    InsButtonGroup *_buttons;
};

class InputDot : public QLineEdit {
    Q_OBJECT
public:
    InputDot(double width, const QString &value, std::function<void(const QString &)> onChanged,
             bool numberKeyboard = false, QWidget *parent = nullptr);
    // A page's redraw: the field shows value again, with the caret at its end.
    void setValue(const QString &value);

private:
    std::function<void(const QString &)> _onChanged;
};
