/*
 * Holds typed text locally and commits it when focus leaves the field. Typing only updates
 * _localText; the event filter sees FocusOut and passes that text to _commit. In this dialog the
 * bloc answers with a state, which arrives in follow() and is either shown through sync() or
 * leaves the field alone.
 */
#include "device_tools/print_barcode/print_common_input_widget.h"

#include <QEvent>
#include <QHBoxLayout>

CommonDataWidget::CommonDataWidget(std::function<void(const QString &)> commit,
                                   std::function<QString(const BarcodeState &)> value,
                                   std::function<QString(const BarcodeState &)> resetKey, const BarcodeState &state,
                                   QWidget *parent)
    : QWidget(parent), _commit(std::move(commit)), _value(std::move(value)), _resetKeyOf(std::move(resetKey))
{
    _controller = new QLineEdit(this);
    _controller->setFixedSize(230, 35);
    _controller->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #9E9E9E; border-radius: 4px; padding: 0 6px; }"
                                              "QLineEdit:focus { border: 1px solid #19549C; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_controller);
    layout->addStretch();

    _resetKey = _resetKeyOf(state);
    sync(_value(state));
    // textEdited is emitted for the operator's edits but not for setText(), so sync() does not
    // come back through here.
    connect(_controller, &QLineEdit::textEdited, this, [this](const QString &text) {
        _localText = text;
        _lastDispatchedValue = text;
    });
    _controller->installEventFilter(this);
}

CommonDataWidget::~CommonDataWidget()
{
    if (_controller)
        _controller->removeEventFilter(this);
}

bool CommonDataWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _controller && event->type() == QEvent::FocusOut)
        _onFocusChange();
    // The event is only observed; the line edit still has to handle its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void CommonDataWidget::_onFocusChange()
{
    // Sent on each loss of focus, even when nothing was edited.
    if (_commit)
        _commit(_localText);
}

void CommonDataWidget::follow(const BarcodeState &state)
{
    const QString value = _value(state);
    const QString key = _resetKeyOf(state);
    // Tested first, because a new key resets the field even while it has focus and the value is
    // unchanged.
    if (key != _resetKey) {
        _resetKey = key;
        sync(value);
    } else if (value != _lastSyncedValue) {
        sync(value); // the state's value changed (taken, or set by another control)
    } else if (!_controller->hasFocus() && _localText != value) {
        sync(value); // left with a text the state did not take: the state's value again
    }
    // Otherwise the operator is typing and the state's value is the one shown before: a state
    // published meanwhile (a read finishing, another control) leaves the typed text alone.
}

void CommonDataWidget::sync(const QString &value)
{
    // These copies move together, so another follow() with the same state finds nothing to do.
    _localText = value;
    _lastSyncedValue = value;
    _lastDispatchedValue = value;
    _controller->setText(value);
    _controller->setCursorPosition(int(value.size()));
}

namespace print_common_Input_widget {
CommonDataWidget *buildCommonDataWidget(std::function<void(const QString &)> commit,
                                        std::function<QString(const BarcodeState &)> value,
                                        std::function<QString(const BarcodeState &)> resetKey,
                                        const BarcodeState &state)
{
    return new CommonDataWidget(std::move(commit), std::move(value), std::move(resetKey), state);
}
} // namespace print_common_Input_widget
