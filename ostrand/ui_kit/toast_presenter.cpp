#include "ui_kit/toast_presenter.h"

#include "core/tool/timing.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

bool isLayer(const QObject *object)
{
    return qobject_cast<const LoadingOverlay *>(object) || qobject_cast<const ToastBubble *>(object);
}

// The windows the toasts and the overlay lie over: the main window and the modal windows shown
// over it (dialogs, dialog barriers). Tool tips, popups and the layers themselves are not.
bool isCovered(const QWidget *widget, const QWidget *mainWindow)
{
    if (!widget->isWindow() || !widget->isVisible() || isLayer(widget))
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::SplashScreen:
        return false;
    default:
        return widget == mainWindow || widget->isModal();
    }
}

// The screen area of the covered windows.
QRect coveredArea(const QWidget *mainWindow)
{
    QRect area = mainWindow->geometry();
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (widget != mainWindow && isCovered(widget, mainWindow))
            area |= widget->geometry();
    return area;
}

// The topmost covered window: the modal window in front, else the main window.
QWidget *topWindow(QWidget *mainWindow)
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && isCovered(modal, mainWindow) ? modal : mainWindow;
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// Toasts stay above the overlay.
void raiseToasts(QWidget *owner)
{
    for (ToastBubble *bubble : owner->findChildren<ToastBubble *>(Qt::FindDirectChildrenOnly))
        if (bubble->isWindow() && bubble->isVisible())
            bubble->raise();
}

} // namespace

// Follows the application's windows while a toast or overlay window is shown over them: a
// window shown, hidden, moved or resized brings onChange on the next turn of the event loop
// (once the window system has it). With blockInput, every input event meant for a widget
// outside the layer's own window is dropped: the real ones the window system still delivers to
// a window beneath, and those sent straight to a widget.
class TopWindowWatch : public QObject {
public:
    TopWindowWatch(QWidget *layer, bool blockInput, std::function<void()> onChange)
        : QObject(layer), _layer(layer), _blockInput(blockInput), _onChange(std::move(onChange))
    {
    }
    void start() { qApp->installEventFilter(this); }
    void stop() { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QEvent::Type type = event->type();
        if (_blockInput && isInputEvent(type) && widget->window() != _layer) {
            if (type == QEvent::ShortcutOverride)
                event->accept(); // no shortcut of the windows beneath fires either
            return true;
        }
        const bool windowChange =
            type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize;
        if (windowChange && widget->isWindow() && !isLayer(widget) && widget->windowType() != Qt::ToolTip
            && widget->windowType() != Qt::Popup && !_pending) {
            _pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _pending = false;
                    _onChange();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *_layer;
    bool _blockInput;
    std::function<void()> _onChange;
    bool _pending = false;
};

LoadingOverlay::LoadingOverlay(QWidget *owner, ToastLayer layer)
    : QWidget(owner, layer == ToastLayer::OwnWindow
                         ? Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint
                         : Qt::WindowFlags()),
      _text(new QLabel(this)), _spin(new QTimer(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addSpacing(70);
    _text->setAlignment(Qt::AlignCenter);
    _text->setStyleSheet(QStringLiteral("color: white; font-size: 16px; background: transparent;"));
    layout->addWidget(_text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    _spin->setInterval(60);
    connect(_spin, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        update();
    });
    if (layer == ToastLayer::OwnWindow) {
        // Opaque: it draws the windows beneath itself, dimmed (a see-through window turns black
        // on a display without a compositor).
        setWindowModality(Qt::ApplicationModal);
        _watch = new TopWindowWatch(this, true, [this] {
            if (!isVisible())
                return;
            placeOverWindows();
            raise();
            raiseToasts(parentWidget());
        });
    } else {
        owner->installEventFilter(this);
        setGeometry(owner->rect());
    }
    hide();
}

void LoadingOverlay::setText(const QString &text) { _text->setText(text); }

QString LoadingOverlay::text() const { return _text->text(); }

void LoadingOverlay::placeOverWindows()
{
    QWidget *main = parentWidget()->window();
    const QRect area = coveredArea(main);
    // What lies beneath as it is now: the main window and the modal window in front of it.
    QPixmap beneath(area.size());
    beneath.fill(Qt::white);
    QPainter painter(&beneath);
    painter.drawPixmap(main->geometry().topLeft() - area.topLeft(), main->grab());
    if (QWidget *top = topWindow(main); top != main)
        painter.drawPixmap(top->geometry().topLeft() - area.topLeft(), top->grab());
    _beneath = beneath;
    setGeometry(area);
}

void LoadingOverlay::showOverWindows()
{
    if (!_watch) {
        setGeometry(parentWidget()->rect());
        show();
        raise();
        return;
    }
    if (!isVisible()) {
        QWidget *active = QApplication::activeWindow();
        _returnTo = active && !isLayer(active) ? active : nullptr;
        // Kept above the topmost window by the window system: its transient child.
        QWidget *top = topWindow(parentWidget()->window());
        if (!testAttribute(Qt::WA_WState_Created))
            create();
        if (top->windowHandle())
            windowHandle()->setTransientParent(top->windowHandle());
        placeOverWindows();
        show();
        if (_returnTo)
            activateWindow(); // the keys come here, not to the window beneath
    } else {
        placeOverWindows();
    }
    raise();
    raiseToasts(parentWidget());
}

bool LoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (!_watch && watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!_beneath.isNull())
        p.drawPixmap(0, 0, _beneath);
    p.fillRect(rect(), QColor::fromRgba(0x80000000));
    const QRectF card(width() / 2.0 - 90, height() / 2.0 - 70, 180, 140);
    p.setBrush(QColor::fromRgba(0xCC000000));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(card, 10, 10);
    const QRectF ring(width() / 2.0 - 18, card.top() + 24, 36, 36);
    p.setPen(QPen(QColor::fromRgba(0x40FFFFFF), 4));
    p.drawEllipse(ring);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, -_angle * 16, 90 * 16);
}

void LoadingOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_watch)
        _watch->start();
    setFocus();
    _spin->start();
}

void LoadingOverlay::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _spin->stop();
    if (_watch)
        _watch->stop();
}

void LoadingOverlay::setVisible(bool visible)
{
    const bool closing = !visible && _watch && isVisible();
    const bool appHadInput = closing && QApplication::activeWindow();
    QWidget::setVisible(visible);
    if (!closing)
        return;
    // Unless the operator had gone to another program, the input goes back to the modal window
    // in front (the dialog that had it, or one opened meanwhile), else to the window that had it,
    // else to the main window.
    QWidget *mainWindow = parentWidget()->window();
    QWidget *back = topWindow(mainWindow);
    if (back == mainWindow && _returnTo && _returnTo->isVisible())
        back = _returnTo;
    _returnTo = nullptr;
    if (appHadInput && back->isVisible())
        back->activateWindow();
}

ToastBubble::ToastBubble(QWidget *owner, ToastLayer layer)
    : QLabel(owner, layer == ToastLayer::OwnWindow
                        ? Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                              | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint
                        : Qt::WindowFlags()),
      _hide(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel { color: white; background: #D9333333; border-radius: 8px; padding: 10px 18px; "
                                 "font-size: 15px; }"));
    _hide->setSingleShot(true);
    connect(_hide, &QTimer::timeout, this, &QWidget::hide);
    if (layer == ToastLayer::OwnWindow) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        _watch = new TopWindowWatch(this, false, [this] {
            if (!isVisible())
                return;
            place();
            raise();
        });
    } else {
        owner->installEventFilter(this);
    }
    hide();
}

void ToastBubble::present(const QString &text, std::chrono::milliseconds visibleFor)
{
    setText(text);
    place();
    show();
    raise();
    _hide->start(static_cast<int>(timing::scaled(visibleFor).count()));
}

void ToastBubble::place()
{
    const QRect area = _watch ? coveredArea(parentWidget()->window()) : parentWidget()->rect();
    setMaximumWidth(std::max(120, area.width() * 2 / 3));
    adjustSize();
    move(area.left() + (area.width() - width()) / 2,
         area.top() + area.height() - height() - std::max(40, area.height() / 8));
}

bool ToastBubble::eventFilter(QObject *watched, QEvent *event)
{
    if (!_watch && watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void ToastBubble::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (_watch)
        _watch->start();
}

void ToastBubble::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    if (_watch)
        _watch->stop();
}

WidgetToastPresenter::WidgetToastPresenter(QWidget *window) : _window(window)
{
    if (!window)
        return;
    _bubble = new ToastBubble(window, ToastLayer::OwnWindow);
    _overlay = new LoadingOverlay(window, ToastLayer::OwnWindow);
}

void WidgetToastPresenter::onWindowThread(std::function<void()> step)
{
    if (!_window)
        return;
    if (QThread::currentThread() == _window->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(_window, std::move(step), Qt::QueuedConnection);
}

// The steps capture the widgets, not the presenter: a queued step may run after the presenter
// was replaced.
void WidgetToastPresenter::showToast(const QString &text)
{
    onWindowThread([bubble = _bubble, text] {
        if (bubble)
            bubble->present(text);
    });
}

void WidgetToastPresenter::showLoading(const QString &text)
{
    onWindowThread([overlay = _overlay, text] {
        if (!overlay)
            return;
        overlay->setText(text);
        overlay->showOverWindows();
    });
}

void WidgetToastPresenter::closeLoading()
{
    onWindowThread([overlay = _overlay] {
        if (overlay)
            overlay->hide();
    });
}

namespace ui_kit {
std::shared_ptr<WidgetToastPresenter> installToastPresenter(QWidget *mainWindow)
{
    auto presenter = std::make_shared<WidgetToastPresenter>(mainWindow);
    ToastService::setPresenter(presenter);
    return presenter;
}
} // namespace ui_kit
