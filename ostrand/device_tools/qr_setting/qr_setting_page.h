#pragma once
// The QR setting dialog, opened by the automatic settings page:
//     (new QrSettingView(context))->present();
// QrSettingView makes a fresh QrSettingBloc and shows QrSettingPage (the dialog frame, half
// the window wide, no title, a close icon) with QrSettingForm: the function, its values and
// the QR code of the payload, drawn again at every change.
#include "device_tools/qr_setting/qr_setting_bloc.h"
#include "ui_kit/widget_dialog.h"

#include <QImage>
#include <QWidget>

class InputWidget;
class QLabel;
class SelectWidget;

class QrSettingForm : public QWidget {
    Q_OBJECT
public:
    explicit QrSettingForm(QrSettingBloc *bloc, QWidget *parent = nullptr);

    QrSettingBloc *bloc() const { return _bloc; }
    SelectWidget *functionSelect() const { return _function; }
    SelectWidget *modeSelect() const { return _mode; }
    SelectWidget *volumeSelect() const { return _volume; }
    InputWidget *wifiNameInput() const { return _ssid; }
    InputWidget *wifiPasswordInput() const { return _password; }
    // The preview card; holds the QR code while the state gives a payload.
    QLabel *preview() const { return _preview; }
    // The code shown now (null while none is).
    QImage shownCode() const { return _code; }

private:
    void redraw(const QrSettingState &state);

    QrSettingBloc *_bloc;
    SelectWidget *_function;
    SelectWidget *_mode;
    SelectWidget *_volume;
    InputWidget *_ssid;
    InputWidget *_password;
    QLabel *_preview;
    QImage _code;
};

class QrSettingPage : public WidgetDialog {
    Q_OBJECT
public:
    explicit QrSettingPage(QrSettingBloc *bloc, QWidget *parent = nullptr);
    QrSettingForm *form() const;
};

class QrSettingView : public QrSettingPage {
    Q_OBJECT
public:
    explicit QrSettingView(QWidget *parent = nullptr);
    QrSettingBloc *bloc() const { return _bloc; }

private:
    QrSettingBloc *_bloc;
};
