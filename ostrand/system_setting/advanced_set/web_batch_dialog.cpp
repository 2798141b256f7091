/*
 * Draws the progress of a web-file batch from the bloc's state and puts that view in a dialog.
 * Each stateChanged makes redraw() set every label again from the state, so the view keeps no
 * progress of its own. Each redraw ends in finishedChanged, which open() uses to show or hide the
 * close button. Closing first tells the bloc and then accepts the dialog.
 */
#include "system_setting/advanced_set/web_batch_dialog.h"

#include "core/tool/localization.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "ui_kit/widget_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

WebBatchView::WebBatchView(AdvancedSetBloc *bloc, QWidget *parent) : QWidget(parent), _bloc(bloc)
{
    auto *column = new QVBoxLayout(this);
    _count = new QLabel(this);
    _count->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(_count);
    _bar = new QProgressBar(this);
    // A thousand steps rather than a hundred, so that large batches still move the bar smoothly.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    column->addWidget(_bar);
    _current = new QLabel(this);
    _current->setWordWrap(true);
    column->addWidget(_current);
    _end = new QLabel(this);
    _end->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(_end);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(150);
    scroll->setFrameShape(QFrame::Box);
    auto *inner = new QWidget(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    auto *heading = new QLabel(translate(QStringLiteral("downFailed")) + QStringLiteral(":"), inner);
    heading->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    innerColumn->addWidget(heading);
    _failureText = new QLabel(inner);
    _failureText->setWordWrap(true);
    innerColumn->addWidget(_failureText);
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    _failures = scroll;
    column->addWidget(scroll);

    connect(bloc, &AdvancedSetBloc::stateChanged, this, &WebBatchView::redraw);
    redraw();
}

void WebBatchView::redraw()
{
    // When the bloc is gone, the last drawing simply stays.
    if (!_bloc)
        return;
    const AdvancedSetState &s = _bloc->state();
    const bool started = s.webCurrentIndex > 0;
    _count->setVisible(started);
    _bar->setVisible(started);
    _count->setText(QStringLiteral("%1 / %2").arg(s.webCurrentIndex).arg(s.webTotalCount));
    // Multiplying before the integer division keeps the fraction: 2 of 3 files gives 2000 / 3 =
    // 666, while dividing first would give 0. The test avoids dividing by zero for an empty batch.
    // Successes are counted, so a failed file does not advance the bar.
    _bar->setValue(s.webTotalCount < 1 ? 0 : s.webSuccessCount * 1000 / s.webTotalCount);

    const bool showCurrent = !s.webCurrentFileName.isEmpty() && !s.webDownloadFinished;
    _current->setVisible(showCurrent);
    if (showCurrent) {
        // At most two lines, cut with an ellipsis.
        const QString text = translate(QStringLiteral("downloading")) + QStringLiteral(": ") + s.webCurrentFileName;
        const QFontMetrics metrics(_current->font());
        // The label can be very narrow before its first layout, hence the floor of 200. Two line
        // widths less one average character leave some room for the wrap: a width of 300 and a
        // character of 7 allow 593 pixels.
        const int width = std::max(_current->width(), 200);
        _current->setText(metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth()));
        _current->setToolTip(text);
    }

    _end->setVisible(s.webDownloadFinished);
    // The text is set on each redraw, even while the label is hidden; it is seen only once the
    // batch has finished.
    if (s.webFailedRecords.isEmpty() && s.webSuccessCount == s.webTotalCount)
        _end->setText(translate(QStringLiteral("All")) + QStringLiteral(" ") + translate(QStringLiteral("downSuccess")));
    else
        _end->setText(QStringLiteral("%1: %2, %3: %4")
                          .arg(translate(QStringLiteral("downSuccess")))
                          .arg(s.webSuccessCount)
                          .arg(translate(QStringLiteral("downFailed")))
                          .arg(s.webFailedRecords.size()));

    _failures->setVisible(!s.webFailedRecords.isEmpty());
    QStringList lines;
    for (const WebFileFailedRecord &record : s.webFailedRecords)
        lines << record.fileName + QStringLiteral(" — ") + record.detail;
    _failureText->setText(lines.join(QLatin1Char('\n')));
    // Sent on every redraw, not only on a change, so receivers must accept repeated values.
    emit finishedChanged(s.webDownloadFinished);
}

namespace web_batch_dialog {

WidgetDialog *open(AdvancedSetBloc *bloc, QWidget *context)
{
    auto *view = new WebBatchView(bloc);
    WidgetDialogParams params;
    params.content = view;
    params.width = 0.5;
    params.title = translate(QStringLiteral("webFileDownload"));
    params.closable = true;
    QPointer<AdvancedSetBloc> owner(bloc);
    // The close callback is built before the dialog exists, so it reaches the dialog through this
    // shared holder, filled right after construction.
    auto holder = std::make_shared<QPointer<WidgetDialog>>();
    // The close button is there only in the end state; closing leaves that state.
    params.onClose = [owner, holder] {
        if (!owner || !*holder || !owner->state().webDownloadFinished)
            return;
        owner->closeWebDialog();
        (*holder)->accept();
    };
    auto *dialog = new WidgetDialog(std::move(params), context);
    *holder = dialog;
    // The view's first finishedChanged was sent in its constructor, before the connection below,
    // so the initial state of the button is set here.
    dialog->frame()->closeButton()->setVisible(bloc->state().webDownloadFinished);
    QObject::connect(view, &WebBatchView::finishedChanged, dialog, [holder](bool finished) {
        if (*holder && (*holder)->frame()->closeButton())
            (*holder)->frame()->closeButton()->setVisible(finished);
    });
    dialog->present();
    return dialog;
}

} // namespace web_batch_dialog
