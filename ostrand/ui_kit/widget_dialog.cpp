/*
 * Builds modal dialogs as a styled frame held in the middle of a window-sized cover, which paints
 * a dimmed grab of the window beneath. Each subclass hands its frame to the cover in its
 * constructor; showing the cover then places it, and a move or resize of the parent window places
 * it again. A frame with a given width measures itself afresh when a LayoutRequest arrives.
 * Closing ends in QDialog::finished, which schedules deletion, so dialogs are created with new and
 * not used after they close.
 */
#include "ui_kit/widget_dialog.h"

#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/kit_support.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The close icon of the title bar: a white cross of size 15.
class CloseIcon : public SvgIcon {
public:
    explicit CloseIcon(QWidget *parent) : SvgIcon(kit::iconPath("close"), 15, QColor(Qt::white), parent)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(translate(QStringLiteral("close")));
    }
    std::function<void()> onTap;

protected:
    // A tap counts when the left button is released with the pointer still over the icon, so
    // dragging off before letting go cancels it. An empty onTap is skipped.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            guarded(onTap);
    }
};

} // namespace

WidgetDialogFrame::WidgetDialogFrame(WidgetDialogParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("widgetDialogFrame"));
    setAttribute(Qt::WA_StyledBackground);
    // Scrolled content tells its scroll area nothing when it grows: the frame listens itself.
    if (auto *scroll = qobject_cast<QScrollArea *>(_params.content); scroll && scroll->widget())
        scroll->widget()->installEventFilter(this);
    setStyleSheet(QStringLiteral("#widgetDialogFrame { background: %1; }").arg(argbName(AppColors::bgColor())));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widgetDialogTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#widgetDialogTitleBar { background: %1; }").arg(argbName(AppColors::theme())));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    _title = new QLabel(_params.title.value_or(QString()), bar);
    _title->setObjectName(QStringLiteral("widgetDialogTitle"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setStyleSheet(QStringLiteral("color: white; font-size: 12px; background: transparent;"));
    // The title stays centred over the whole bar: the close icon is balanced by a spacer.
    barLayout->addSpacing(15);
    barLayout->addWidget(_title, 1);
    if (_params.closable) {
        auto *close = new CloseIcon(bar);
        // With onClose set, the tap leaves the dialog open unless that callback closes it.
        // Otherwise the signal goes out, and WidgetDialog has it connected to reject().
        close->onTap = [this] {
            if (_params.onClose)
                _params.onClose();
            else
                emit closeRequested();
        };
        _close = close;
        barLayout->addWidget(close);
    } else {
        barLayout->addSpacing(15);
    }
    outer->addWidget(bar);

    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("widgetDialogBody"));
    _body->setAttribute(Qt::WA_StyledBackground);
    _body->setStyleSheet(QStringLiteral("#widgetDialogBody { background: %1; }")
                             .arg(_params.absoluteWidth ? QStringLiteral("#80DFEDFF") : QStringLiteral("white")));
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(10, 10, 10, 10);
    if (_params.content) {
        _params.content->setParent(_body);
        bodyLayout->addWidget(_params.content);
    }
    // An empty list still makes a row; only an unset optional leaves _buttonRow null.
    if (_params.buttons) {
        InsButtonGroupParams group;
        group.buttons = *_params.buttons;
        group.alignment = Qt::AlignRight;
        group.insets = {{QStringLiteral("left"), 35}, {QStringLiteral("top"), 12},
                        {QStringLiteral("right"), 0}, {QStringLiteral("bottom"), 0}};
        _buttonRow = new InsButtonGroup(group, _body);
        bodyLayout->addWidget(_buttonRow);
    }
    auto *bodyHolder = new QVBoxLayout;
    bodyHolder->setContentsMargins(10, 10, 10, 10);
    bodyHolder->addWidget(_body);
    outer->addLayout(bodyHolder);
    // Comes last because apply() measures the layout, which has to hold the title bar and the body
    // by then.
    kit::watch(this, [this] { apply(); });
}

// Takes the larger of the given width and what the layout needs, then caps it at the window less
// 40, with the cap itself no lower than 200. An absolute width of 600 with a need of 650 gives 650
// in a window 1000 wide, 580 in one of 620 and 200 in one of 220.
int WidgetDialogFrame::frameWidth() const
{
    const int given = _params.absoluteWidth ? static_cast<int>(_params.width) : Dim::screen(_params.width).round();
    // The given width, or more where the content cannot be shown whole in it (longer texts in
    // some languages), within the window.
    int needed = layout() ? layout()->minimumSize().width() : 0;
    if (const auto *scroll = qobject_cast<const QScrollArea *>(_params.content); scroll && scroll->widget()) {
        // Scrolled content is shown whole across: only its height scrolls.
        const int inner = scroll->widget()->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width();
        // The layout's minimum already counts the scroll area's own hint, so just the excess is
        // added. With margins of 40 in all, a hint of 75 and an inner width of 515, needed goes
        // from 115 to 115 + 440 = 555, which is 515 plus the margins.
        needed += std::max(0, inner - scroll->minimumSizeHint().width());
    }
    return std::min(std::max(given, needed), std::max(200, DesignSize::windowSize().width() - 40));
}

bool WidgetDialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The constructor installs this filter only on the inner widget of a QScrollArea given as
    // content, and the static_cast below relies on that.
    if (event->type() == QEvent::LayoutRequest) {
        if (_params.width > 0 && width() != frameWidth())
            setFixedWidth(frameWidth());
        // Scrolled content is shown as high as it is, as far as the window allows.
        auto *scroll = static_cast<QScrollArea *>(_params.content);
        // Content 500 high with a 1 pixel frame asks for 502; in a window 600 high the cap is 440
        // and the rest scrolls. The minimum is raised but not lowered, so content that shrinks
        // later leaves it as it is.
        const int high = std::min(scroll->widget()->sizeHint().height() + 2 * scroll->frameWidth(),
                                  DesignSize::windowSize().height() - 160);
        if (high > scroll->minimumHeight())
            scroll->setMinimumHeight(high);
    }
    return QWidget::eventFilter(watched, event);
}

bool WidgetDialogFrame::event(QEvent *event)
{
    // The content changed what it needs: the frame follows.
    if (event->type() == QEvent::LayoutRequest && _params.width > 0 && width() != frameWidth())
        setFixedWidth(frameWidth());
    return QWidget::event(event);
}

void WidgetDialogFrame::apply()
{
    if (_params.width > 0) {
        setFixedWidth(frameWidth());
        return;
    }
    // The content's own width, within the window (the frame keeps 10 on each side of the body).
    setMinimumWidth(0);
    setMaximumWidth(std::max(200, DesignSize::windowSize().width() - 40));
}

DialogBarrier::DialogBarrier(QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
    setObjectName(QStringLiteral("widgetDialogBarrier"));
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
}

void DialogBarrier::setFrame(QWidget *frame)
{
    _held = frame;
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(frame, 0, 0, Qt::AlignCenter);
}

void DialogBarrier::place()
{
    QWidget *window = parentWidget();
    if (!window) {
        adjustSize();
        return;
    }
    _placing = true;
    // The window's own picture: a dialog beneath is a barrier too and shows what lies under it.
    _beneath = window->grab();
    // The cover is a top-level window and needs screen coordinates; mapping the point 0, 0 gives
    // the corner of the window's contents, without its title bar.
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    _placing = false;
    update();
}

void DialogBarrier::showEvent(QShowEvent *event)
{
    // Placing first gives the dialog an explicit position; QDialog::showEvent() would otherwise
    // centre it by its own rule.
    place();
    QDialog::showEvent(event);
}

bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    // Taking the picture lays the window out, which may resize it again: one place at a time.
    if (watched == parentWidget() && isVisible() && !_placing
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QDialog::eventFilter(watched, event);
}

void DialogBarrier::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!_beneath.isNull())
        p.drawPixmap(rect(), _beneath);
    else
        p.fillRect(rect(), Qt::white);
    // An alpha of 138 leaves 117 of 255 of what lies beneath, so a white pixel comes out at 117.
    p.fillRect(rect(), dim());
}

void DialogBarrier::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close: the close icon and the dialog's own buttons do.
    if (event->key() == Qt::Key_Escape)
        return event->accept();
    QDialog::keyPressEvent(event);
}

void DialogBarrier::mousePressEvent(QMouseEvent *event)
{
    // The frame is a direct child, so its geometry and the event position share coordinates.
    // Presses that the frame's widgets leave unhandled also arrive here and must not count as
    // outside.
    if (_held && !_held->geometry().contains(event->position().toPoint())) {
        event->accept();
        tappedOutside();
        return;
    }
    QDialog::mousePressEvent(event);
}

WidgetDialog::WidgetDialog(WidgetDialogParams params, QWidget *parent)
    : DialogBarrier(parent), _frame(new WidgetDialogFrame(std::move(params), this))
{
    setFrame(_frame);
    connect(_frame, &WidgetDialogFrame::closeRequested, this, &QDialog::reject);
}

void WidgetDialog::present() { open(); }

void WidgetDialog::tappedOutside()
{
    if (_dismissOutside)
        reject();
}

namespace {
// Width 0 selects the content's own width in apply(). closable stays false and the barrier ignores
// Escape and outside taps, which leaves the button to close the dialog.
WidgetDialogParams resultFrame(QWidget *content, QAbstractButton *close)
{
    WidgetDialogParams params;
    params.content = content;
    params.buttons = QList<QWidget *>{close};
    params.width = 0;
    params.title = translate(QStringLiteral("resultTitle"));
    return params;
}

QPushButton *textButton(const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; font-size: 14px; }"
                                         "QPushButton:hover { background: #1419549C; }")
                              .arg(argbName(AppColors::theme())));
    return button;
}
} // namespace

// A null content is replaced by an empty widget. The frame is built in the body because it needs
// the button, and _closeButton is declared after _frame and so initialised later.
AlertToast::AlertToast(QWidget *content, std::function<void()> onClosed, QWidget *parent)
    : DialogBarrier(parent), _content(content ? content : new QWidget),
      _closeButton(textButton(translate(QStringLiteral("close")))), _onClosed(std::move(onClosed))
{
    setObjectName(QStringLiteral("alertToast"));
    _frame = new WidgetDialogFrame(resultFrame(_content, _closeButton), this);
    setFrame(_frame);
    connect(_closeButton, &QPushButton::clicked, this, [this] {
        // accept() hides the dialog before onClosed runs, so the callback may open another one;
        // the local copy lets it run without reading a member.
        const auto onClosed = _onClosed;
        accept(); // the dialog deletes itself later; nothing of it is used after this line
        if (onClosed)
            guarded(onClosed);
    });
}

namespace alert_dialog {
// A null context gives a dialog with no parent window. The dialog deletes itself once finished, so
// the caller does not own the pointer.
AlertToast *showCustomDialog(QWidget *context, QWidget *content, std::function<void()> onClosed)
{
    auto *dialog = new AlertToast(content, std::move(onClosed), context);
    dialog->open();
    return dialog;
}
} // namespace alert_dialog
