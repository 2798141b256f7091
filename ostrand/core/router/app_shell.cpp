#include "core/router/app_shell.h"

#include "core/router/unit_router.h"
#include "core/tool/app_preferences.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

AppLifecycleObserver::AppLifecycleObserver(QObject *parent) : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended)
            std::puts("App is closing or closed");
    });
}

namespace {
AppView::ClosePrintersStep &closePrintersStep()
{
    static AppView::ClosePrintersStep step;
    return step;
}

// Signals the end of the close-printers step, so the handler can wait for it with a limit.
class StepDone : public QObject {
    Q_OBJECT
signals:
    void finished();
};
} // namespace

void AppView::setClosePrintersStep(ClosePrintersStep step) { closePrintersStep() = std::move(step); }

AppView::AppView(const QString &startLanguage, AuthenticationBloc *bloc, QWidget *parent)
    : QWidget(parent), _startLanguage(startLanguage)
{
    // Every locale is laid out left to right, Persian included: the application's direction (which
    // the dialogs, windows of their own, follow) as well as the shell's.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    setLayoutDirection(Qt::LeftToRight);
    _navigator = new Navigator(&UnitRouter::generateRoute, this);
    _navigator->setLayoutDirection(Qt::LeftToRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    Constant::setGlobalNavigator(_navigator);
    _navigator->push(UnitRouter::generateRoute(UnitRouter::kLogin));

    LogUtils::d(QStringLiteral("startLanguage ") + _startLanguage);
    applyStartLanguage();
    if (bloc)
        connect(bloc, &AuthenticationBloc::stateChanged, this, &AppView::onAuthenticationState);
}

void AppView::applyStartLanguage()
{
    if (_startLanguage.isEmpty() || _startLanguage == QLatin1String("-100") || _languageApplied)
        return;
    const QStringList parts = _startLanguage.split(QLatin1Char('_'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
        // Not a language and a country: keep the saved or system locale.
        LogUtils::d(QStringLiteral("ignored start language ") + _startLanguage);
        return;
    }
    _languageApplied = true;
    if (!Localization::instance().setLocale(parts[0] + "-" + parts[1]))
        LogUtils::d(QStringLiteral("unsupported start language ") + _startLanguage);
}

void AppView::onAuthenticationState(const AuthenticationState &state)
{
    LogUtils::d(QStringLiteral("sate: ") + authenticationStatusName(state.status));
    Navigator *navigator = Constant::globalNavKey();
    if (state.status == AuthenticationStatus::authenticated) {
        if (navigator)
            navigator->pushNamed(UnitRouter::kSystemSetting);
        return;
    }
    if (_skipFirstUnauthenticated) {
        _skipFirstUnauthenticated = false;
        return;
    }
    if (navigator)
        navigator->pushNamed(UnitRouter::kLogin);
}

QCoro::Task<bool> AppView::onWindowClose()
{
    LogUtils::d(QStringLiteral("监听Application is closing (Window close event)"));
    if (const auto step = closePrintersStep()) {
        auto done = std::make_shared<StepDone>();
        auto finished = std::make_shared<bool>(false);
        spawn([](ClosePrintersStep run, std::shared_ptr<StepDone> notify, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            try {
                co_await run();
            } catch (...) {
                LogUtils::d(QStringLiteral("closing the printers failed: ") + error_hooks::describeCurrentException());
            }
            *flag = true;
            emit notify->finished();
        }(step, done, finished));
        if (!*finished) {
            const auto result = co_await qCoro(done.get(), &StepDone::finished, timing::scaled(kCloseWait));
            if (!result.has_value())
                LogUtils::d(QStringLiteral("closing the printers did not finish in time; the window closes anyway"));
        }
    }
    AppPreferences::clearPrinterFirmwarePath();
    AppPreferences::clearVectorFontPath();
    co_return true;
}

App::App(const QString &startLanguage, QWidget *parent) : QWidget(parent)
{
    _repository = new AuthenticationRepository(this);
    LogUtils::d(QStringLiteral("build root view"));
    _bloc = new AuthenticationBloc(_repository, this);
    _view = new AppView(startLanguage, _bloc, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_view);
}

#include "app_shell.moc"
