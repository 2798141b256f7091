#pragma once
// The app's root view (App) and shell (AppView): the navigator with the three routes, the
// start-up language, the authentication listener and the window-close handler.
#include "authentication/authentication.h"
#include "core/router/navigator.h"
#include "core/tool/device/printer_list.h"
#include "core/tool/env_config.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

// Prints "App is closing or closed" when the application is suspended.
class AppLifecycleObserver : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycleObserver(QObject *parent = nullptr);
};

class AppView : public QWidget {
    Q_OBJECT
public:
    AppView(const QString &startLanguage, AuthenticationBloc *bloc, QWidget *parent = nullptr);

    Navigator *navigator() const { return _navigator; }
    bool languageApplied() const { return _languageApplied; }
    bool skipFirstUnauthenticated() const { return _skipFirstUnauthenticated; }

    // The window-close handler: answers true once the printers are closed (or the service
    // failed or stopped answering) and the remembered firmware and font paths are gone. The
    // printers that were not closed are named in the log.
    QCoro::Task<bool> onWindowClose();

    // The step that closes every printer at the print service (the batch tools set it); it
    // reports every answer of the service to the progress it is given.
    using ClosePrintersStep = std::function<QCoro::Task<void>(std::shared_ptr<printer_list::CloseProgress>)>;
    static void setClosePrintersStep(ClosePrintersStep step);
    // How long the window waits for the next answer of the service before it closes anyway:
    // every printer gets its close as long as the service keeps answering.
    static constexpr std::chrono::milliseconds kAnswerWait{4000};

private:
    void applyStartLanguage();
    void onAuthenticationState(const AuthenticationState &state);

    QString _startLanguage;
    Navigator *_navigator = nullptr;
    bool _languageApplied = false;
    bool _skipFirstUnauthenticated = true;
};

class App : public QWidget {
    Q_OBJECT
public:
    explicit App(const QString &startLanguage, QWidget *parent = nullptr);
    AppView *view() const { return _view; }
    AuthenticationRepository *repository() const { return _repository; }
    AuthenticationBloc *authenticationBloc() const { return _bloc; }

private:
    AuthenticationRepository *_repository = nullptr;
    AuthenticationBloc *_bloc = nullptr;
    AppView *_view = nullptr;
};
