#pragma once
// Toasts and the loading overlay go through this one service. The widget kit installs a
// presenter that draws them; without one (and always, for tests) the service records what was
// shown, so a test can read the toasts and whether the overlay is up.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    virtual void showToast(const QString &text) = 0;
    virtual void showLoading(const QString &text) = 0;
    virtual void closeLoading() = 0;
};

class ToastService {
public:
    // Texts are shown as given: translate keys first (translate() of localization.h).
    static void showToast(const QString &text);
    // Opens the loading overlay (or changes its text); closeLoading() closes it. Opening twice
    // and closing once closes it: the overlay is one, not a stack.
    static void showLoading(const QString &text);
    static void closeLoading();

    static void setPresenter(std::shared_ptr<ToastPresenter> presenter);

    // What was shown (for tests and diagnostics).
    static QStringList toasts();
    static bool loadingShown();
    static QString loadingText();
    static int loadingOpenCount();
    static void clearRecord();

private:
    static std::mutex _mutex;
    static std::shared_ptr<ToastPresenter> _presenter;
    static QStringList _toasts;
    static bool _loading;
    static QString _loadingText;
    static int _openCount;
};
