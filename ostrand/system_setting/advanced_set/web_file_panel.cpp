/*
 * Shows the bloc's list of web files and hands the user's actions back to the bloc. A press or
 * drop calls the bloc, and its stateChanged brings redraw(), which fills the field again and
 * builds all chips anew from the list. The panel holds no list of its own. The field and button
 * callbacks keep the plain bloc pointer, so the bloc must live as long as they can be used.
 */
#include "system_setting/advanced_set/web_file_panel.h"

#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// With translated set, the title is a translation key; "..." is passed without it and appears as
// it is.
InsButton *button(const QString &title, bool translated, std::function<void()> onPressed, QWidget *parent)
{
    InsButtonParams params;
    params.title = title;
    params.translateTitle = translated;
    params.minWidth = Dim::w(100);
    params.onPressed = std::move(onPressed);
    return new InsButton(std::move(params), parent);
}

} // namespace

WebFilePanel::WebFilePanel(AdvancedSetBloc *bloc, QWidget *parent) : QWidget(parent), _bloc(bloc)
{
    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    InputDragWidgetParams params;
    params.label = translate(QStringLiteral("fileName"));
    params.onTap = [bloc] { spawn(bloc->addWebFiles()); };
    params.onDrop = [bloc](const QString &path) { bloc->dropFile(update_kinds::Kind::webFile, path); };
    _field = new InputDragWidget(std::move(params), this);
    row->addWidget(_field);
    _choose = button(QStringLiteral("..."), false, [bloc] { spawn(bloc->addWebFiles()); }, this);
    row->addWidget(_choose);
    _clear = button(QStringLiteral("clear"), true, [bloc] { bloc->clearWebFiles(); }, this);
    row->addWidget(_clear);
    row->addStretch(1);

    _chips = new QScrollArea(this);
    _chips->setWidgetResizable(true);
    _chips->setMaximumHeight(120);
    _chips->setFrameShape(QFrame::Box);
    auto *inner = new QWidget(_chips);
    _chipColumn = new QVBoxLayout(inner);
    _chipColumn->setContentsMargins(6, 6, 6, 6);
    _chips->setWidget(inner);
    column->addWidget(_chips);

    auto *downRow = new QHBoxLayout;
    _down = button(QStringLiteral("down"), true, [bloc] { spawn(bloc->startWebFileDownload()); }, this);
    downRow->addWidget(_down);
    downRow->addStretch(1);
    column->addLayout(downRow);

    connect(bloc, &AdvancedSetBloc::stateChanged, this, &WebFilePanel::redraw);
    redraw();
}

void WebFilePanel::redraw()
{
    const AdvancedSetState &state = _bloc->state();
    _field->setValue(_bloc->buildWebPathDisplayString());
    _field->setToolTip(_bloc->webPathToolTip());
    _field->field()->setToolTip(_bloc->webPathToolTip());
    // "clear" appears from two files on; a single file is removed with its chip's cross.
    _clear->setVisible(state.webPathList.size() > 1);
    _chips->setVisible(!state.webPathList.isEmpty());

    while (QLayoutItem *item = _chipColumn->takeAt(0)) {
        // Deleted later, because the click on a cross may be what led to this redraw and that
        // button is still handling it.
        if (QWidget *w = item->widget())
            w->deleteLater();
        // takeAt() hands over the layout item, which must be freed separately from its widget.
        delete item;
    }
    // The old pointers belong to chips about to be deleted.
    _crosses.clear();
    for (int i = 0; i < state.webPathList.size(); ++i) {
        auto *chip = new QWidget;
        auto *line = new QHBoxLayout(chip);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(AdvancedSetBloc::getFileNameFromPath(state.webPathList[i]), chip));
        auto *cross = new QToolButton(chip);
        cross->setText(QStringLiteral("×"));
        cross->setAutoRaise(true);
        // The index is the position at drawing time. It stays right only because the chips are
        // rebuilt when the list changes: after removing index 0 of three files, the remaining
        // chips are numbered 0 and 1.
        QPointer<AdvancedSetBloc> bloc(_bloc);
        connect(cross, &QToolButton::clicked, this, [bloc, i] {
            if (bloc)
                bloc->removeWebFile(i);
        });
        line->addWidget(cross);
        line->addStretch(1);
        _chipColumn->addWidget(chip);
        _crosses.append(cross);
    }
}
