#pragma once
// The logo setting dialog, opened by the automatic settings page:
//     (new LogoSettingDialog(onClose, context))->present();
// The dialog (titled "logoSet", 974 design units wide) makes and owns a started
// LogoSettingBloc; its close icon calls onClose (the opener's way of closing it) and closes the
// dialog. LogoSettingView is the form: a panel per slot with its picture and display mode, and
// the "set" button.
#include "device_tools/logo/logo_setting_bloc.h"
#include "ui_kit/widget_dialog.h"

#include <QWidget>

#include <functional>

class InsButton;
class SelectWidget;

class LogoSettingView : public QWidget {
    Q_OBJECT
public:
    explicit LogoSettingView(LogoSettingBloc *bloc, QWidget *parent = nullptr);

    LogoSettingBloc *bloc() const { return _bloc; }
    // The progress indicator (shown while reading) and the controls (shown otherwise).
    QWidget *loadingIndicator() const { return _loading; }
    QWidget *controls() const { return _controls; }
    SelectWidget *pictureSelect(int slot) const { return slot == 1 ? _picture1 : _picture2; }
    SelectWidget *modeSelect(int slot) const { return slot == 1 ? _mode1 : _mode2; }
    InsButton *setButton() const { return _set; }

private:
    void redraw(const LogoSettingState &state);
    QWidget *_buildLogoPanel(int slot);

    LogoSettingBloc *_bloc;
    QWidget *_loading;
    QWidget *_controls;
    SelectWidget *_picture1 = nullptr;
    SelectWidget *_picture2 = nullptr;
    SelectWidget *_mode1 = nullptr;
    SelectWidget *_mode2 = nullptr;
    InsButton *_set;
};

class LogoSettingDialog : public WidgetDialog {
    Q_OBJECT
public:
    explicit LogoSettingDialog(std::function<void()> onClose = {}, QWidget *parent = nullptr);

    LogoSettingBloc *bloc() const { return _bloc; }
    LogoSettingView *view() const { return _view; }

private:
    static WidgetDialogParams paramsFor(LogoSettingDialog *dialog, std::function<void()> onClose);

    LogoSettingBloc *_bloc;
    LogoSettingView *_view;
};
