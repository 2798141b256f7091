/*
 * Builds the root widget tree, moves between routes as the authentication state changes, and runs
 * the steps that precede closing the window. App creates the repository, the bloc and the view in
 * that order, since each later one takes an earlier one. AppView opens the login route itself and
 * then listens to the bloc. On close it starts the registered printer step beside its own wait
 * loop, and the two share one progress object.
 */
#include "core/router/app_shell.h"

#include "core/router/unit_router.h"
#include "core/tool/app_preferences.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"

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
    // A function-local static exists from its first use, so the step can be set before any view is
    // created. Until then it is empty and closing skips the printers.
    static AppView::ClosePrintersStep step;
    return step;
}

// Both parameters are taken by value so that the coroutine's frame keeps them alive while it is
// suspended, even after onWindowClose has stopped waiting.
QCoro::Task<void> runCloseStep(AppView::ClosePrintersStep step, std::shared_ptr<printer_list::CloseProgress> progress)
{
    try {
        co_await step(progress);
    } catch (...) {
        LogUtils::d(QStringLiteral("Closing the printers failed: ") + error_hooks::describeCurrentException());
    }
    // Reached after a failure too; otherwise the wait loop would run on until its timeout.
    progress->finish();
}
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
    // Set before the bloc is connected, because onAuthenticationState finds the navigator through
    // this global.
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
    // "de_DE" passes and becomes "de-DE"; "de", "de_" and "zh_Hans_CN" are ignored.
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
        // Not a language and a country: keep the saved or system locale.
        LogUtils::d(QStringLiteral("ignored start language ") + _startLanguage);
        return;
    }
    // Set before the locale is tried, so it also becomes true for a well-formed but unsupported
    // language.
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
    // The constructor has already opened the login page, so the first state other than
    // authenticated would only stack a second one. Later ones do push it.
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
        auto progress = std::make_shared<printer_list::CloseProgress>();
        // Started without being awaited, so that this coroutine stays free to time the silence
        // between answers.
        spawn(runCloseStep(step, progress));
        // Each answer of the service restarts the wait; silence for kAnswerWait ends it.
        while (!progress->finished()) {
            const bool heard = co_await timing::signalWithin(progress.get(), &printer_list::CloseProgress::changed, kAnswerWait);
            if (!heard) {
                LogUtils::d(QStringLiteral("The print service stopped answering; the window closes without waiting further"));
                break;
            }
        }
        if (!progress->listArrived())
            LogUtils::d(QStringLiteral("The print service gave no list of open printers; none were closed"));
        else if (const QStringList left = progress->notClosed(); !left.isEmpty())
            LogUtils::d(QStringLiteral("Printers not closed at window close: ") + left.join(QStringLiteral(", ")));
    }
    // These run after a timeout or a failed step as well, and the answer is true on each path, so
    // printers never keep the window open.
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

