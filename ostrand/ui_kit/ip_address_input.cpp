/*
 * Edits an IPv4 address in four line edits separated by dots. Typed text is reduced to at most
 * three digits, reported to the callback as the joined address, and a full part moves the focus
 * on. An event filter on the fields adds movement by dot, arrow and delete keys, and clamps a part
 * to 0 to 255 when its field loses focus. Steps that depend on the field's finished reaction to an
 * event are deferred with zero timers.
 */
#include "ui_kit/ip_address_input.h"

#include "core/tool/spawn.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <limits>

namespace {

constexpr int partLength = 3;
constexpr int lastIndex = 3;

bool isDigitKey(const QKeyEvent *event)
{
    return event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9;
}

bool isDotKey(const QKeyEvent *event)
{
    // "." of the main keyboard and the decimal key of the number pad.
    return event->key() == Qt::Key_Period || (event->key() == Qt::Key_Comma && (event->modifiers() & Qt::KeypadModifier));
}

} // namespace

IpAddressInput::IpAddressInput(const QString &value, std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), _value(value), _onChanged(std::move(onChanged))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setStyleSheet(QStringLiteral("font-size: 20px; margin: 0 4px;"));
            row->addWidget(dot);
        }
        auto *field = new QLineEdit(this);
        field->setFixedHeight(30);
        field->setAlignment(Qt::AlignCenter);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #FF9E9E9E; border-radius: 0; "
                                            "padding-left: 12px; padding-right: 10px; }"));
        // Room for three digits, the 12 and 10 px paddings of the style sheet above, and 8 px
        // more. The paddings here and there have to change together.
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("888")) + 12 + 10 + 8);
        field->installEventFilter(this);
        _fields[static_cast<size_t>(i)] = field;
        row->addWidget(field, 1);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &typed) {
            QLineEdit *f = this->field(i);
            const QString kept = filterTyped(typed);
            // Pasted text arrives here too, so more than one character may have to go. setText
            // does not emit textEdited, so the correction does not start this handler again.
            if (kept != typed) {
                const int cursor = std::min(f->cursorPosition(), static_cast<int>(kept.size()));
                f->setText(kept);
                f->setCursorPosition(cursor);
            }
            // The callback may destroy this widget and the field with it, so self is tested before
            // f is used again.
            QPointer<IpAddressInput> self(this);
            _notifyChange();
            if (self && f->text().size() == partLength && i < lastIndex)
                _moveToNextField(i);
        });
    }
    _initializeFromValue();
}

void IpAddressInput::setValue(const QString &value)
{
    _value = value;
    _initializeFromValue();
}

QString IpAddressInput::address() const
{
    // Always yields four parts: with only the first field filled with 10 the result is "10...".
    QStringList parts;
    for (QLineEdit *f : _fields)
        parts.append(f->text());
    return parts.join(QLatin1Char('.'));
}

void IpAddressInput::_notifyChange()
{
    if (!_onChanged)
        return;
    // The call uses only local copies, which stay valid even if the callback destroys this widget.
    const auto onChanged = _onChanged;
    const QString text = address();
    guarded([&] { onChanged(text); });
}

void IpAddressInput::_initializeFromValue()
{
    if (_value.isEmpty())
        return;
    const QStringList parts = _value.split(QLatin1Char('.'));
    // Empty parts, and those a short value does not reach, leave their fields unchanged; parts
    // after the fourth are ignored. The text is shown as given, and clamping waits until the field
    // loses focus.
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        if (parts.at(i).isEmpty())
            continue;
        QLineEdit *f = field(i);
        if (f->text() != parts.at(i))
            f->setText(parts.at(i));
        f->deselect();
    }
}

// "300" gives "255", "-5" gives "0" and "007" gives "7". Blank text stays empty, and text that is
// no number becomes empty.
QString IpAddressInput::clampPart(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (!ok) {
        // A run of digits too long for a number is still far above 255.
        bool digits = !trimmed.isEmpty();
        for (const QChar c : trimmed)
            digits = digits && c.isDigit();
        return digits ? QStringLiteral("255") : QString();
    }
    if (number < 0)
        return QStringLiteral("0");
    if (number > 255)
        return QStringLiteral("255");
    return QString::number(number);
}

QString IpAddressInput::filterTyped(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    // Cut after filtering, so other characters do not use up the limit: "1a2345" gives "123".
    return digits.left(partLength);
}

void IpAddressInput::_validateAndFormatField(int index)
{
    QLineEdit *f = field(index);
    const QString trimmed = f->text().trimmed();
    // An empty part stays empty instead of becoming 0.
    if (!trimmed.isEmpty()) {
        const QString clamped = clampPart(trimmed);
        if (clamped != f->text())
            f->setText(clamped);
    }
    // Runs even when the text did not change, so the callback hears the address each time a field
    // is left. It is also the way a clamped value gets reported, since setText emits no
    // textEdited.
    _notifyChange();
}

void IpAddressInput::_moveToNextField(int index)
{
    if (index >= lastIndex)
        return;
    QLineEdit *next = field(index + 1);
    next->setFocus(Qt::TabFocusReason);
    // Focus by Tab selects the whole text; setting the caret afterwards removes that selection.
    // With next as the context, the timer is dropped if the field is destroyed first.
    QTimer::singleShot(0, next, [next] { next->setCursorPosition(0); });
}

void IpAddressInput::_moveToPreviousField(int index)
{
    if (index <= 0)
        return;
    QLineEdit *previous = field(index - 1);
    previous->setFocus(Qt::BacktabFocusReason);
    // The caret goes to the end, so that Left or Backspace carries on from the digit next to the
    // dot.
    QTimer::singleShot(0, previous, [previous] { previous->setCursorPosition(static_cast<int>(previous->text().size())); });
}

// Returns true when the key is used up here and must not reach the line edit.
bool IpAddressInput::_handleKeyEvent(QKeyEvent *event, int index)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    QLineEdit *f = field(index);
    const int length = static_cast<int>(f->text().size());
    if (isDotKey(event)) {
        // A dot moves on from any caret position, even in an empty part; in the last field it is
        // swallowed without a move.
        if (index <= 2)
            _moveToNextField(index);
        return true; // the dot itself is never entered
    }
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Delete:
        // Leaves the field only from its end and without a selection; otherwise the key keeps its
        // normal editing effect.
        if (f->cursorPosition() == length && !f->hasSelectedText() && index <= 2) {
            _moveToNextField(index);
            return true;
        }
        return false;
    case Qt::Key_Left:
        if (f->cursorPosition() == 0 && !f->hasSelectedText() && index >= 1) {
            _moveToPreviousField(index);
            return true;
        }
        return false;
    case Qt::Key_Backspace:
        // Only moves to the previous field; the digit there is removed by the next Backspace.
        if (!f->hasSelectedText() && f->cursorPosition() == 0 && index >= 1) {
            _moveToPreviousField(index);
            return true;
        }
        return false;
    default:
        break;
    }
    if (isDigitKey(event)) {
        QPointer<IpAddressInput> self(this);
        // With a selection the new digit replaces text, so a field of three digits is not full
        // then.
        const bool wasFull = length >= partLength && !f->hasSelectedText();
        if (wasFull && index < lastIndex)
            QTimer::singleShot(0, this, [this, index] { _moveToNextField(index); });
        // The line edit takes the digit only after this filter returns, so the length is checked
        // one event loop pass later. "30" followed by 0 becomes "300", is clamped to "255", and
        // the focus moves on.
        QTimer::singleShot(0, this, [this, index] {
            QLineEdit *current = field(index);
            if (current->text().size() != partLength)
                return;
            if (current->text().toInt() > 255)
                current->setText(QStringLiteral("255"));
            if (index < lastIndex)
                _moveToNextField(index);
        });
        return wasFull; // a full field takes no fourth digit
    }
    return false;
}

int IpAddressInput::indexOf(QObject *watched) const
{
    for (int i = 0; i < 4; ++i)
        if (_fields[static_cast<size_t>(i)] == watched)
            return i;
    return -1;
}

bool IpAddressInput::eventFilter(QObject *watched, QEvent *event)
{
    const int index = indexOf(watched);
    if (index >= 0) {
        if (event->type() == QEvent::KeyPress && _handleKeyEvent(static_cast<QKeyEvent *>(event), index))
            return true;
        // Deferred so that the field has finished handling its focus loss before its text is
        // rewritten and the callback runs.
        if (event->type() == QEvent::FocusOut)
            QTimer::singleShot(0, this, [this, index] { _validateAndFormatField(index); });
    }
    return QWidget::eventFilter(watched, event);
}
