#pragma once
// The self test dialog, opened by the automatic settings page:
//     (new SelfCheckPage(context))->present();
// SelfCheckPage is the dialog (titled "readSelfTestPage", 974 design units wide) with a fresh
// SelfTestPageBloc; SelfTestPage is its content: the report text and the "read" and "save"
// buttons. Nothing of it outlives the dialog.
#include "device_tools/self_test/self_test_page_bloc.h"
#include "ui_kit/widget_dialog.h"

#include <QWidget>

#include <functional>

class InsButton;
class QPlainTextEdit;

class SelfTestPage : public QWidget {
    Q_OBJECT
public:
    // close: what the dialog's close icon does.
    SelfTestPage(SelfTestPageBloc *bloc, std::function<void()> close, QWidget *parent = nullptr);

    SelfTestPageBloc *bloc() const { return _bloc; }
    QPlainTextEdit *reportView() const { return _report; }
    InsButton *readButton() const { return _read; }
    InsButton *saveButton() const { return _save; }
    const std::function<void()> &closeAction() const { return _close; }
    // How often the report view was redrawn from a new state.
    int redrawCount() const { return _redraws; }

private:
    void redraw(const SelfTestPageState &state);

    SelfTestPageBloc *_bloc;
    std::function<void()> _close;
    QPlainTextEdit *_report;
    InsButton *_read;
    InsButton *_save;
    int _redraws = 0;
};

class SelfCheckPage : public WidgetDialog {
    Q_OBJECT
public:
    explicit SelfCheckPage(QWidget *parent = nullptr);

    SelfTestPageBloc *bloc() const { return _bloc; }
    SelfTestPage *page() const { return _page; }

private:
    static WidgetDialogParams paramsFor(SelfCheckPage *dialog);

    SelfTestPageBloc *_bloc;
    SelfTestPage *_page;
};
