#pragma once
// The widget presenter of the toast service: toasts float at the bottom centre of the main
// window for a moment; the loading overlay covers the window (and takes its input) until it is
// closed. Calls from other threads are carried over to the window's thread.
#include "core/tool/toast_service.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QTimer;

// The dimming cover with a spinner and a text; a child of the main window.
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LoadingOverlay(QWidget *window);
    void setText(const QString &text);
    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *_text;
    QTimer *_spin;
    int _angle = 0;
};

// One toast bubble; hides itself after a while.
class ToastBubble : public QLabel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds showFor{2000};
    explicit ToastBubble(QWidget *window);
    // Shows the text; it hides itself after visibleFor (scaled like every pause).
    void present(const QString &text, std::chrono::milliseconds visibleFor = showFor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QTimer *_hide;
};

class WidgetToastPresenter : public ToastPresenter {
public:
    explicit WidgetToastPresenter(QWidget *window);
    void showToast(const QString &text) override;
    void showLoading(const QString &text) override;
    void closeLoading() override;

    ToastBubble *bubble() const { return _bubble; }
    LoadingOverlay *overlay() const { return _overlay; }

private:
    void onWindowThread(std::function<void()> step);
    QPointer<QWidget> _window;
    QPointer<ToastBubble> _bubble;
    QPointer<LoadingOverlay> _overlay;
};

namespace ui_kit {
// Draws the toast service's toasts and loading overlay on the main window (the shell calls it
// once its window exists). Answers the presenter it installed.
std::shared_ptr<WidgetToastPresenter> installToastPresenter(QWidget *mainWindow);
} // namespace ui_kit
