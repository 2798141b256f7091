#pragma once
// The content of the web-file panel: the drop field with the file count, the chooser and
// "clear" buttons, one chip per listed file (its cross removes it) and the "down" button.
#include <QList>
#include <QPointer>
#include <QWidget>

class AdvancedSetBloc;
class InputDragWidget;
class InsButton;
class QScrollArea;
class QVBoxLayout;

class WebFilePanel : public QWidget {
    Q_OBJECT
public:
    explicit WebFilePanel(AdvancedSetBloc *bloc, QWidget *parent = nullptr);
    InputDragWidget *field() const { return _field; }
    InsButton *chooseButton() const { return _choose; }
    InsButton *clearButton() const { return _clear; }
    InsButton *downButton() const { return _down; }
    QScrollArea *chipBox() const { return _chips; }
    // The cross buttons of the chips, in list order.
    QList<QWidget *> chipCrosses() const { return _crosses; }

private:
    void redraw();
    AdvancedSetBloc *_bloc;
    InputDragWidget *_field;
    InsButton *_choose;
    InsButton *_clear;
    InsButton *_down;
    QScrollArea *_chips;
    QVBoxLayout *_chipColumn;
    QList<QWidget *> _crosses;
};
