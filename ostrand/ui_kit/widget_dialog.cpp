#include "ui_kit/widget_dialog.h"

#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/kit_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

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
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            guarded(onTap);
    }
};

void centreOver(QWidget *dialog, QWidget *anchor)
{
    QWidget *window = anchor ? anchor->window() : nullptr;
    const QRect area = window ? window->frameGeometry()
                              : (dialog->screen() ? dialog->screen()->availableGeometry() : QRect());
    if (area.isEmpty())
        return;
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace

WidgetDialogFrame::WidgetDialogFrame(WidgetDialogParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("widgetDialogFrame"));
    setAttribute(Qt::WA_StyledBackground);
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
    _title->setAlignment(Qt::AlignCenter);
    _title->setStyleSheet(QStringLiteral("color: white; font-size: 12px; background: transparent;"));
    // The title stays centred over the whole bar: the close icon is balanced by a spacer.
    barLayout->addSpacing(15);
    barLayout->addWidget(_title, 1);
    if (_params.closable) {
        auto *close = new CloseIcon(bar);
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
    kit::watch(this, [this] { apply(); });
}

int WidgetDialogFrame::frameWidth() const
{
    return _params.absoluteWidth ? static_cast<int>(_params.width) : Dim::screen(_params.width).round();
}

void WidgetDialogFrame::apply() { setFixedWidth(frameWidth()); }

WidgetDialog::WidgetDialog(WidgetDialogParams params, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      _frame(new WidgetDialogFrame(std::move(params), this))
{
    setModal(true);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(_frame);
    connect(_frame, &WidgetDialogFrame::closeRequested, this, &QDialog::reject);
}

void WidgetDialog::present() { open(); }

void WidgetDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close: the close icon and the dialog's own buttons do.
    if (event->key() == Qt::Key_Escape)
        return event->accept();
    QDialog::keyPressEvent(event);
}

void WidgetDialog::setDismissOnOutsideTap(bool on)
{
    _dismissOutside = on;
    // The barrier only dims what lies under it: its window is see-through where it paints no
    // more than the dim. (Taken up when the dialog's window is made, at its first showing.)
    setAttribute(Qt::WA_TranslucentBackground, on);
    if (!on)
        setAttribute(Qt::WA_NoSystemBackground, false);
    if (isVisible())
        place();
}

void WidgetDialog::place()
{
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!_dismissOutside || !window) {
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        update();
        centreOver(this, parentWidget());
        return;
    }
    // The barrier: the dialog takes the whole window, the frame stays at its own size.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    layout()->setAlignment(_frame, Qt::AlignCenter);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setObjectName(QStringLiteral("widgetDialogBarrier"));
    setGeometry(window->geometry());
    update();
}

void WidgetDialog::paintEvent(QPaintEvent *event)
{
    if (_dismissOutside && parentWidget()) {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138)); // the barrier's dim: black at 54 %
    }
    QDialog::paintEvent(event);
}

void WidgetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    place();
}

void WidgetDialog::mousePressEvent(QMouseEvent *event)
{
    if (_dismissOutside && !_frame->geometry().contains(event->position().toPoint())) {
        event->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

AlertToast::AlertToast(QWidget *content, std::function<void()> onClosed, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), _content(content),
      _onClosed(std::move(onClosed))
{
    setModal(true);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    setObjectName(QStringLiteral("alertToast"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#alertToast { background: white; border-radius: 8px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 8);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (_content) {
        _content->setParent(this);
        layout->addWidget(_content);
    }
    auto *button = new QPushButton(translate(QStringLiteral("close")), this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; font-size: 14px; }"
                                         "QPushButton:hover { background: #1419549C; }")
                              .arg(argbName(AppColors::theme())));
    _closeButton = button;
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
    connect(button, &QPushButton::clicked, this, [this] {
        const auto onClosed = _onClosed;
        accept(); // the dialog deletes itself later; nothing of it is used after this line
        if (onClosed)
            guarded(onClosed);
    });
}

void AlertToast::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return event->accept();
    QDialog::keyPressEvent(event);
}

void AlertToast::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOver(this, parentWidget());
}

namespace alert_dialog {
AlertToast *showCustomDialog(QWidget *context, QWidget *content, std::function<void()> onClosed)
{
    auto *dialog = new AlertToast(content, std::move(onClosed), context);
    dialog->open();
    return dialog;
}
} // namespace alert_dialog
