/*
 * Shows the progress of a download batch and keeps its rows in step with the bloc's state. The
 * rows are built once, from progressList as it stands at opening, so the list has to be filled
 * before open() is called; each stateChanged then updates them by position.
 */
#include "system_setting/advanced_set/progress_dialog.h"

#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "core/tool/localization.h"
#include "ui_kit/info_list.h"
#include "ui_kit/widget_dialog.h"

#include <QVBoxLayout>

DownloadProgressView::DownloadProgressView(AdvancedSetBloc *bloc, QWidget *parent) : QWidget(parent), _bloc(bloc)
{
    auto *column = new QVBoxLayout(this);
    for (const ProgressFile &row : bloc->state().progressList) {
        auto *view = new InsProgress(row.deviceName, row.progress, row.statusText, this);
        column->addWidget(view);
        _rows.append(view);
    }
    connect(bloc, &AdvancedSetBloc::stateChanged, this, &DownloadProgressView::redraw);
}

void DownloadProgressView::redraw()
{
    if (!_bloc)
        return;
    const QList<ProgressFile> &list = _bloc->state().progressList;
    // Bounded by both sizes: once the list is emptied the rows keep their last values, and entries
    // added later get no row.
    for (int i = 0; i < _rows.size() && i < list.size(); ++i)
        _rows[i]->update(list[i]);
}

namespace progress_dialog {

WidgetDialog *open(AdvancedSetBloc *bloc, QWidget *context)
{
    WidgetDialogParams params;
    params.content = new DownloadProgressView(bloc);
    params.title = translate(QStringLiteral("downloading"));
    params.width = 0.5;
    params.closable = true;
    auto *dialog = new WidgetDialog(std::move(params), context);
    QPointer<AdvancedSetBloc> owner(bloc);
    // The close button empties the rows first; the polls keep running without them.
    const int generation = bloc->dialogGeneration();
    // Runs however the dialog ends, and passes the generation number read at opening, not the one
    // current at closing.
    QObject::connect(dialog, &QDialog::finished, bloc, [owner, generation] {
        if (owner)
            owner->closeProgressDialog(generation);
    });
    dialog->present();
    return dialog;
}

} // namespace progress_dialog
