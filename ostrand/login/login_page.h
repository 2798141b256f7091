#pragma once
// The screen of route "login": one LoginBloc and one ModeBloc for the screen's lifetime, and the
// login form over them.
#include "login/login_bloc.h"
#include "login/login_form.h"

#include <QWidget>

class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    LoginBloc *bloc() const { return _bloc; }
    ModeBloc *modeBloc() const { return _modeBloc; }
    LoginForm *form() const { return _form; }

private:
    LoginBloc *_bloc;
    ModeBloc *_modeBloc;
    LoginForm *_form;
};
