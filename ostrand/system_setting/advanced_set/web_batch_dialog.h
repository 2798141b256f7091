#pragma once
// The dialog of a web-file batch: which file is being sent, how many reached every device, the
// end state and the failures. It can be closed only in its end state.
#include <QPointer>
#include <QWidget>

class AdvancedSetBloc;
class QLabel;
class QProgressBar;
class WidgetDialog;

class WebBatchView : public QWidget {
    Q_OBJECT
public:
    explicit WebBatchView(AdvancedSetBloc *bloc, QWidget *parent = nullptr);
    QLabel *countLabel() const { return _count; }
    QProgressBar *bar() const { return _bar; }
    QLabel *currentLabel() const { return _current; }
    QLabel *endLabel() const { return _end; }
    QWidget *failureBox() const { return _failures; }
    QLabel *failureText() const { return _failureText; }

signals:
    void finishedChanged(bool finished);

private:
    void redraw();
    QPointer<AdvancedSetBloc> _bloc;
    QLabel *_count;
    QProgressBar *_bar;
    QLabel *_current;
    QLabel *_end;
    QWidget *_failures;
    QLabel *_failureText;
};

namespace web_batch_dialog {
// Opens the dialog over the window of context and returns at once.
WidgetDialog *open(AdvancedSetBloc *bloc, QWidget *context);
} // namespace web_batch_dialog
