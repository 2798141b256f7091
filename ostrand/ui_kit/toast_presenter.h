#pragma once
// The widget presenter of the toast service. Toasts and the loading overlay live in frameless
// windows of their own, laid over the application's topmost windows (the main window and any
// modal dialog or dialog barrier above it), so a dialog never hides them:
//  - a toast floats at the bottom centre for a moment; it takes no focus and no input;
//  - the loading overlay dims everything and takes all input (the open dialogs' included) until
//    it is closed; then the window that had the input gets it back.
// Calls from other threads are carried over to the window's thread.
#include "core/tool/toast_service.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QTimer;
class TopWindowWatch;

// Where a toast or the overlay is shown: in a window of its own over the application's windows
// (the presenter's), or as a plain child of its parent (a picture of it, as the widget gallery
// shows).
enum class ToastLayer { OwnWindow, InParent };

// The dimming cover with a spinner and a text. InParent it covers its parent.
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    // owner: the main window (OwnWindow; the overlay is its child window) or the parent to cover.
    explicit LoadingOverlay(QWidget *owner, ToastLayer layer = ToastLayer::InParent);
    void setText(const QString &text);
    QString text() const;
    // OwnWindow: shows the overlay (or keeps it shown) over the topmost windows, on top of them,
    // application-modal; from then on every input to the windows beneath is dropped.
    void showOverWindows();
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeOverWindows();
    QLabel *_text;
    QTimer *_spin;
    TopWindowWatch *_watch = nullptr;
    QPointer<QWidget> _returnTo; // the window that had the input when the overlay opened
    int _angle = 0;
    QPixmap _beneath; // OwnWindow: the windows it covers, as they were when it was placed
};

// One toast bubble; hides itself after a while. InParent it sits at the bottom of its parent.
class ToastBubble : public QLabel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds showFor{2000};
    explicit ToastBubble(QWidget *owner, ToastLayer layer = ToastLayer::InParent);
    // Shows the text; it hides itself after visibleFor (scaled like every pause).
    void present(const QString &text, std::chrono::milliseconds visibleFor = showFor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();
    QTimer *_hide;
    TopWindowWatch *_watch = nullptr;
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
// Shows the toast service's toasts and loading overlay over the main window and its dialogs
// (the shell calls it once its window exists). Answers the presenter it installed.
std::shared_ptr<WidgetToastPresenter> installToastPresenter(QWidget *mainWindow);
} // namespace ui_kit
