/*
 * Shows the logo form and wraps it in a scrolling dialog. Controls change nothing themselves: a
 * choice or a press of "set" becomes an event for the LogoSettingBloc, and redraw fills the
 * widgets from the state that comes back with stateChanged. The state holder and the view are made
 * while the base class arguments are built, so the dialog's constructor fetches them back out of
 * the frame's content and then takes ownership of the state holder.
 */
#include "device_tools/logo/logo_setting_page.h"

#include "core/tool/localization.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/select_widget.h"

#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The label is a translation key, not the text shown. The box starts without items or value;
// redraw supplies both through showChoices.
SelectWidget *logoSelect(const char *label, std::function<void(const QVariant &)> onChange, QWidget *parent)
{
    SelectWidgetParams params;
    params.label = translate(QString::fromLatin1(label));
    // One caption column for both choices of both logos, so that their boxes line up.
    params.labelWidth = Dim::px(kit::captionWidth({"picture", "logoDisplayMode"}, Dim::w(150).round()));
    params.width = Dim::w(260);
    params.onChange = std::move(onChange);
    return new SelectWidget(std::move(params), parent);
}

QList<SelItem> pictureItems(const QStringList &imageList)
{
    // The "no logo" choice carries an empty string, the same value the state uses for it, so it
    // can be selected like a listed key code.
    QList<SelItem> items{SelItem{translate(QStringLiteral("logoNone")), QVariant(QString())}};
    for (const QString &code : imageList)
        items.append(SelItem{code, QVariant(code)});
    return items;
}

QList<SelItem> modeItems()
{
    return {SelItem{translate(QStringLiteral("logoMode0")), QVariant(0)},
            SelItem{translate(QStringLiteral("logoMode1")), QVariant(1)},
            SelItem{translate(QStringLiteral("logoMode2")), QVariant(2)}};
}

// Works on a copy of the current parameters, so that the label, the widths and the onChange set in
// logoSelect survive while items and value are replaced together.
void showChoices(SelectWidget *select, QList<SelItem> items, QVariant value)
{
    SelectWidgetParams params = select->params();
    params.items = std::move(items);
    params.value = std::move(value);
    select->setParams(std::move(params));
}

} // namespace

LogoSettingView::LogoSettingView(LogoSettingBloc *bloc, QWidget *parent) : QWidget(parent), _bloc(bloc)
{
    auto *column = new QVBoxLayout(this);
    auto *progress = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    _loading = progress;
    column->addWidget(_loading);

    _controls = new QWidget(this);
    auto *controls = new QVBoxLayout(_controls);
    controls->addWidget(_buildLogoPanel(1));
    controls->addWidget(_buildLogoPanel(2));
    // The handler holds a guarded pointer because the button and the state holder have different
    // owners; a press after the state holder is gone does nothing.
    QPointer<LogoSettingBloc> target(bloc);
    InsButtonParams set;
    set.title = QStringLiteral("set");
    set.minWidth = Dim::w(200);
    set.onPressed = [target] {
        if (target)
            target->add(LogoSettingEvent::saved{});
    };
    _set = new InsButton(std::move(set), _controls);
    controls->addWidget(_set, 0, Qt::AlignHCenter);
    column->addWidget(_controls);
    column->addStretch();
    // As tall as the form while the printer is read too: the dialog keeps its size once loaded.
    const QMargins margins = column->contentsMargins();
    setMinimumHeight(_controls->sizeHint().height() + margins.top() + margins.bottom());

    // Connected before the first redraw. The state holder is already started when it arrives here,
    // so the explicit redraw picks up whatever state it has reached by now.
    connect(bloc, &LogoSettingBloc::stateChanged, this, &LogoSettingView::redraw);
    redraw(bloc->state());
}

// Builds one slot's panel and stores its two boxes in the members for that slot; redraw uses all
// four, so both panels must exist before it first runs. The slot is captured by value and decides
// which event a choice sends.
QWidget *LogoSettingView::_buildLogoPanel(int slot)
{
    QPointer<LogoSettingBloc> target(_bloc);
    // The two choices one under the other: side by side their captions leave the dialog too
    // narrow for the second box in longer languages.
    auto *content = new QWidget;
    auto *row = new QVBoxLayout(content);
    SelectWidget *picture = logoSelect("picture", [target, slot](const QVariant &value) {
        if (!target)
            return;
        if (slot == 1)
            target->add(LogoSettingEvent::logo1ImageChanged{value.toString()});
        else
            target->add(LogoSettingEvent::logo2ImageChanged{value.toString()});
    }, content);
    SelectWidget *mode = logoSelect("logoDisplayMode", [target, slot](const QVariant &value) {
        if (!target)
            return;
        if (slot == 1)
            target->add(LogoSettingEvent::logo1ModeChanged{value.toInt()});
        else
            target->add(LogoSettingEvent::logo2ModeChanged{value.toInt()});
    }, content);
    row->addWidget(picture, 0, Qt::AlignLeft);
    row->addWidget(mode, 0, Qt::AlignLeft);
    (slot == 1 ? _picture1 : _picture2) = picture;
    (slot == 1 ? _mode1 : _mode2) = mode;
    return new Panel(translate(slot == 1 ? QStringLiteral("logo1") : QStringLiteral("logo2")), content, true);
}

// Rewrites every widget from the state and keeps nothing of its own. The picture list is rebuilt
// each time because the key codes are known only after the printer has been read.
void LogoSettingView::redraw(const LogoSettingState &state)
{
    _loading->setVisible(state.loading);
    // The opposite of the progress bar's condition: exactly one of the two is on view, so nothing
    // can be chosen or saved while the printer is still being read.
    _controls->setVisible(!state.loading);
    showChoices(_picture1, pictureItems(state.imageList), QVariant(state.logo1Image));
    showChoices(_picture2, pictureItems(state.imageList), QVariant(state.logo2Image));
    showChoices(_mode1, modeItems(), QVariant(state.logo1Mode));
    showChoices(_mode2, modeItems(), QVariant(state.logo2Mode));
    InsButtonParams set = _set->params();
    // Blocks a second press while a write is under way; the state change at its end enables the
    // button again.
    set.disabled = state.saving;
    _set->setParams(std::move(set));
}

// Static, because it runs before the base class exists. The dialog pointer is only stored for the
// close handler here and must not be dereferenced.
WidgetDialogParams LogoSettingDialog::paramsFor(LogoSettingDialog *dialog, std::function<void()> onClose)
{
    // The state holder reads the printer at once; the dialog owns it once it is built.
    LogoSettingBloc *bloc = logo_setting_page::createLogoSettingBloc();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *view = new LogoSettingView(bloc);
    scroll->setWidget(view);
    // Tall enough for the whole form, "set" included, while the window has room for it.
    const int roomy = static_cast<int>(DesignSize::windowSize().height() * 0.75);
    // With a least height of 420 and a form of 600, a window of 1000 gives min(600, 750) = 600,
    // and one of 700 gives 525, with the rest reached by scrolling. The 420 wins over both when
    // they are smaller.
    scroll->setMinimumHeight(std::max(Dim::h(420).round(), std::min(view->minimumHeight(), roomy)));
    WidgetDialogParams params;
    params.content = scroll;
    params.title = translate(QStringLiteral("logoSet"));
    params.width = Dim::w(974).resolve();
    params.absoluteWidth = true;
    params.closable = true;
    params.onClose = [dialog, onClose = std::move(onClose)] {
        // The guard is taken before onClose runs, since the opener's way of closing may delete the
        // dialog; reject is then skipped.
        QPointer<LogoSettingDialog> alive(dialog);
        if (onClose)
            onClose();
        if (alive)
            alive->reject();
    };
    return params;
}

LogoSettingDialog::LogoSettingDialog(std::function<void()> onClose, QWidget *parent)
    : WidgetDialog(paramsFor(this, std::move(onClose)), parent)
{
    // These casts rely on paramsFor having put a QScrollArea with a LogoSettingView inside as the
    // content; a change there must be matched here.
    auto *scroll = qobject_cast<QScrollArea *>(frame()->params().content);
    _view = qobject_cast<LogoSettingView *>(scroll->widget());
    _bloc = _view->bloc();
    _bloc->setParent(this);
}
