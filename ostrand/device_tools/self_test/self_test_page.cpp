/*
 * Shows the self test report with buttons to read and to save it. The buttons only send events to
 * SelfTestPageBloc; the text comes back through its stateChanged signal, which refills the
 * read-only view. SelfCheckPage creates the bloc and the content before its own base class is
 * built, then takes ownership of the bloc.
 */
#include "device_tools/self_test/self_test_page.h"

#include "core/tool/localization.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

InsButton *dialogButton(const char *title, std::function<void()> action, QWidget *parent)
{
    InsButtonParams params;
    params.title = QString::fromLatin1(title);
    params.minWidth = Dim::w(388);
    params.height = Dim::h(45);
    params.onPressed = std::move(action);
    auto *button = new InsButton(std::move(params), parent);
    button->setFixedWidth(Dim::w(388).round());
    return button;
}

} // namespace

SelfTestPage::SelfTestPage(SelfTestPageBloc *bloc, std::function<void()> close, QWidget *parent)
    : QWidget(parent), _bloc(bloc), _close(std::move(close))
{
    auto *column = new QVBoxLayout(this);
    _report = new QPlainTextEdit(this);
    _report->setReadOnly(true);
    _report->setFixedSize(Dim::w(700).round(), Dim::h(700).round());
    _report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _report->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; }"));
    column->addWidget(_report, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // The button callbacks hold a guarded pointer, so a press after the bloc is destroyed does
    // nothing.
    QPointer<SelfTestPageBloc> target(bloc);
    _read = dialogButton("read", [target] {
        if (target)
            target->add(SelfTestPageEvent::readTestPageValue);
    }, this);
    _save = dialogButton("save", [target] {
        if (target)
            target->add(SelfTestPageEvent::saveInformationToFile);
    }, this);
    buttons->addWidget(_read);
    buttons->addSpacing(Dim::w(20).round());
    buttons->addWidget(_save);
    buttons->addStretch();
    column->addLayout(buttons);

    connect(bloc, &SelfTestPageBloc::stateChanged, this, &SelfTestPage::redraw);
    // The first text is set directly and not through redraw, so the redraw count starts at zero
    // and covers state signals only.
    _report->setPlainText(bloc->state().readTestPageValue);
}

void SelfTestPage::redraw(const SelfTestPageState &state)
{
    ++_redraws;
    _report->setPlainText(state.readTestPageValue);
}

// Runs while the dialog is still unconstructed, as an argument of its base constructor. It is
// static for that reason and may only store the pointer in the callbacks; calling a member of the
// dialog here would be undefined behaviour.
WidgetDialogParams SelfCheckPage::paramsFor(SelfCheckPage *dialog)
{
    // A fresh state holder for every dialog; the dialog owns it once it is built.
    auto *bloc = new SelfTestPageBloc;
    WidgetDialogParams params;
    params.content = new SelfTestPage(bloc, [dialog] { dialog->reject(); });
    params.title = translate(QStringLiteral("readSelfTestPage"));
    params.width = Dim::w(974).resolve();
    params.absoluteWidth = true;
    params.closable = true;
    params.onClose = [dialog] { dialog->reject(); };
    return params;
}

SelfCheckPage::SelfCheckPage(QWidget *parent) : WidgetDialog(paramsFor(this), parent)
{
    // The cast result is used unchecked on the next line, so the content chosen in paramsFor must
    // remain a SelfTestPage.
    _page = qobject_cast<SelfTestPage *>(frame()->params().content);
    _bloc = _page->bloc();
    _bloc->setParent(this);
}
