/*
 * Creates both blocs before the form, which is handed the LoginBloc, and lets the form fill the
 * page.
 */
#include "login/login_page.h"

#include <QVBoxLayout>

LoginPage::LoginPage(QWidget *parent)
    : QWidget(parent), _bloc(new LoginBloc(this)), _modeBloc(new ModeBloc(this)), _form(new LoginForm(_bloc, this))
{
    setObjectName(QStringLiteral("LoginPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_form);
}
