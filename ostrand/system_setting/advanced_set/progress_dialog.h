#pragma once
// The progress dialog of a download: one InsProgress row per device of the batch, redrawn from
// the update centre's progressList. Closing it empties the list; the rows' polls go on.
#include <QList>
#include <QPointer>
#include <QWidget>

class AdvancedSetBloc;
class InsProgress;
class WidgetDialog;

class DownloadProgressView : public QWidget {
    Q_OBJECT
public:
    explicit DownloadProgressView(AdvancedSetBloc *bloc, QWidget *parent = nullptr);
    const QList<InsProgress *> &rows() const { return _rows; }

private:
    void redraw();
    QPointer<AdvancedSetBloc> _bloc;
    QList<InsProgress *> _rows;
};

namespace progress_dialog {
// Opens the dialog over the window of context (half the window wide, no title, a close button;
// a tap beside it does not close it) and returns at once.
WidgetDialog *open(AdvancedSetBloc *bloc, QWidget *context);
} // namespace progress_dialog
