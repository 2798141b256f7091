#include "ui_kit/toast_presenter.h"

#include "core/tool/timing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

LoadingOverlay::LoadingOverlay(QWidget *window) : QWidget(window), _text(new QLabel(this)), _spin(new QTimer(this))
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
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
}

void LoadingOverlay::setText(const QString &text) { _text->setText(text); }

QString LoadingOverlay::text() const { return _text->text(); }

bool LoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    setFocus();
    _spin->start();
}

void LoadingOverlay::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _spin->stop();
}

ToastBubble::ToastBubble(QWidget *window) : QLabel(window), _hide(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel { color: white; background: #D9333333; border-radius: 8px; padding: 10px 18px; "
                                 "font-size: 15px; }"));
    _hide->setSingleShot(true);
    connect(_hide, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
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
    QWidget *window = parentWidget();
    const int maxWidth = std::max(120, window->width() * 2 / 3);
    setMaximumWidth(maxWidth);
    adjustSize();
    move((window->width() - width()) / 2, window->height() - height() - std::max(40, window->height() / 8));
}

bool ToastBubble::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

WidgetToastPresenter::WidgetToastPresenter(QWidget *window) : _window(window)
{
    if (!window)
        return;
    _bubble = new ToastBubble(window);
    _overlay = new LoadingOverlay(window);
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
    onWindowThread([bubble = _bubble, overlay = _overlay, text] {
        if (!bubble)
            return;
        bubble->present(text);
        if (overlay && overlay->isVisible())
            bubble->raise();
    });
}

void WidgetToastPresenter::showLoading(const QString &text)
{
    onWindowThread([bubble = _bubble, overlay = _overlay, text] {
        if (!overlay)
            return;
        overlay->setText(text);
        overlay->setGeometry(overlay->parentWidget()->rect());
        overlay->show();
        overlay->raise();
        if (bubble && bubble->isVisible())
            bubble->raise();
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
