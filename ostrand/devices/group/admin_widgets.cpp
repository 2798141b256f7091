/*
 * Builds the ticked-rows table and the closing, buttons and confirm handling that form dialogs
 * share. The table is driven by its owner: a click is queued, toggle() reports the wanted tick,
 * and what is shown changes only when the owner calls setRows(), which builds the whole body anew.
 * On the dialog side, finishDialog() waits for a save, runs the owner's callback and then closes
 * the dialog through closeDialogOf(). Content widgets are held by QPointer there, because the
 * dialog may go away while a save is running.
 */
#include "devices/group/admin_widgets.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/widget_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace admin_widgets {

namespace {
// The task is taken by value so that this coroutine's frame owns it until it finishes; a reference
// would dangle after spawnConfirm() returns.
QCoro::Task<void> discard(QCoro::Task<bool> task) { co_await std::move(task); }
} // namespace

CheckTable::CheckTable(QStringList headers, std::function<void(int, bool)> onToggle, QWidget *parent)
    : QWidget(parent), _headers(std::move(headers)), _onToggle(std::move(onToggle))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("checkTableHead"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(QStringLiteral("#checkTableHead { background: #FFE8F0FB; }"));
    auto *headLayout = new QHBoxLayout(head);
    // The wide left margin leaves room for the column of check boxes below, which has no title.
    headLayout->setContentsMargins(40, 6, 6, 6);
    for (const QString &title : _headers) {
        auto *label = new QLabel(title, head);
        label->setStyleSheet(QStringLiteral("font-weight: 600; color: #FF333333;"));
        headLayout->addWidget(label, 1);
    }
    layout->addWidget(head);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll, 1);
    kit::watch(this, [this] { setFixedHeight(static_cast<int>(DesignSize::windowSize().height() * _heightFraction)); });
    rebuild();
}

void CheckTable::setHeightFraction(double fraction)
{
    _heightFraction = fraction;
    // The cast drops the fraction of a pixel: a window 901 high at 0.5 gives a table 450 high.
    setFixedHeight(static_cast<int>(DesignSize::windowSize().height() * _heightFraction));
}

void CheckTable::setRows(QList<Row> rows)
{
    _rows = std::move(rows);
    rebuild();
}

QString CheckTable::cell(int row, int column) const
{
    // Rows may hold different numbers of cells, so the column is checked against this row's own
    // list, and only after the row number has proved valid. Outside the table the answer is an
    // empty text.
    if (row < 0 || row >= _rows.size() || column < 0 || column >= _rows[row].cells.size())
        return {};
    return _rows[row].cells[column];
}

bool CheckTable::ticked(int row) const { return row >= 0 && row < _rows.size() && _rows[row].ticked; }


void CheckTable::toggle(int row)
{
    if (row < 0 || row >= _rows.size() || !_onToggle)
        return;
    // The wish is the opposite of the stored tick, not the state of the check box, which Qt has
    // already flipped by the time of the click. The stored tick stays as it is until setRows().
    const bool tick = !_rows[row].ticked;
    auto onToggle = _onToggle; // the owner's redraw may rebuild this table
    guarded([&] { onToggle(row, tick); });
}

void CheckTable::rebuild()
{
    // The listed boxes are children of the old body, which is deleted further down, so their
    // pointers must not be kept.
    _boxes.clear();
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(8);
    for (int r = 0; r < _rows.size(); ++r) {
        auto *box = new QCheckBox(body);
        box->setChecked(_rows[r].ticked);
        box->setCursor(Qt::PointingHandCursor);
        // The owner decides: a tap reports the wish and the redraw shows the outcome. The report
        // is queued, since the redraw replaces the box whose signal is running.
        QObject::connect(box, &QCheckBox::clicked, this, [this, r] {
            QMetaObject::invokeMethod(this, [this, r] { toggle(r); }, Qt::QueuedConnection);
        });
        grid->addWidget(box, r, 0);
        _boxes.append(box);
        for (int c = 0; c < _headers.size(); ++c) {
            // value() gives an empty text for a row with fewer cells than there are headers, where
            // plain indexing would go out of range.
            auto *label = new QLabel(_rows[r].cells.value(c), body);
            label->setStyleSheet(QStringLiteral("color: #FF333333;"));
            grid->addWidget(label, r, c + 1);
            grid->setColumnStretch(c + 1, 1);
        }
    }
    // The stretch goes to the empty grid row after the last one (index 3 for three rows), so spare
    // height collects at the bottom and the rows stay together at the top.
    grid->setRowStretch(_rows.size(), 1);
    _scroll->setWidget(body); // deletes the previous body
    _body = body;
}

Dim captionWidth(std::initializer_list<const char *> keys, Dim atLeast) { return Dim::px(kit::captionWidth(keys, atLeast.round())); }

void closeDialogOf(QWidget *content)
{
    if (!content)
        return;
    // window() is the top-level widget around the content; when that is no QDialog, nothing
    // happens. Cancelling also ends in accept(), so the dialog's result code does not tell the two
    // buttons apart.
    if (auto *dialog = qobject_cast<QDialog *>(content->window()))
        dialog->accept();
}

QList<QWidget *> confirmCancelButtons(QWidget *content, std::function<void()> onConfirm)
{
    QPointer<QWidget> owner(content);
    InsButtonParams confirm;
    confirm.title = QStringLiteral("confirm");
    confirm.onPressed = std::move(onConfirm);
    InsButtonParams cancel;
    cancel.title = QStringLiteral("cancel");
    cancel.color = QColor::fromRgba(0xFF9E9E9E);
    cancel.onPressed = [owner] { closeDialogOf(owner); };
    return {new InsButton(cancel), new InsButton(confirm)};
}

WidgetDialog *formDialog(QWidget *context, QWidget *content, const QString &title, double width, std::function<void()> onConfirm)
{
    WidgetDialogParams params;
    params.content = content;
    params.title = title;
    params.width = width;
    params.closable = true;
    params.buttons = confirmCancelButtons(content, std::move(onConfirm));
    return new WidgetDialog(std::move(params), context);
}

void spawnConfirm(QCoro::Task<bool> task) { spawn(discard(std::move(task))); }

QCoro::Task<bool> finishDialog(QWidget *content, QCoro::Task<DialogOutcome> save, std::function<void()> onDone)
{
    QPointer<QWidget> self(content);
    const DialogOutcome outcome = co_await std::move(save);
    // When content is gone by now, onDone is not run either, even if the save succeeded.
    if (outcome != DialogOutcome::done || !self)
        co_return false;
    if (onDone)
        onDone();
    // Checked a second time because onDone may itself have closed and destroyed the dialog; the
    // answer is still true then.
    if (self)
        closeDialogOf(self);
    co_return true;
}

} // namespace admin_widgets
