/*
 * Wraps a line edit or a text area and keeps the accepted text in _current. The owner's redraws
 * arrive through setParams() or setText() and are put on screen by apply(); typing goes through
 * onEdited(), which filters it, rewrites the box if needed and tells the owner. In number boxes a
 * loss of focus, caught by eventFilter(), adds a correction. _current is set before the box is
 * written, because apply() and the text area's change handler compare against it.
 */
#include "ui_kit/form/ins_input.h"

#include "core/tool/localization.h"
#include "ui_kit/design_size.h"
#include "ui_kit/form/form_style.h"
#include "ui_kit/kit_support.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

InsInput::InsInput(InsInputParams params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    _current = _params.text;
    // The box must exist before apply() runs, which uses it without a null test.
    build();
    kit::watch(this, [this] { apply(); });
}

void InsInput::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (_params.type == QLatin1String("textarea")) {
        _area = new QPlainTextEdit(this);
        _area->installEventFilter(this);
        connect(_area, &QPlainTextEdit::textChanged, this, [this] {
            // textChanged also fires for setPlainText(), so the comparison with _current tells
            // typing from the widget's own writes.
            if (_area->toPlainText() != _current)
                onEdited(_area->toPlainText());
        });
        layout->addWidget(_area);
        setFocusProxy(_area);
    } else {
        _line = new QLineEdit(this);
        _line->installEventFilter(this);
        connect(_line, &QLineEdit::textEdited, this, &InsInput::onEdited);
        layout->addWidget(_line);
        setFocusProxy(_line);
        if (_params.type == QLatin1String("password")) {
            _showPassword = new QCheckBox(this);
            connect(_showPassword, &QCheckBox::toggled, this, [this](bool on) {
                // apply() calls setChecked() with the state the check box already has, which emits
                // no second toggled, so this does not recurse.
                _passwordShown = on;
                apply();
            });
            layout->addWidget(_showPassword);
        }
    }
}

void InsInput::setParams(InsInputParams params)
{
    // Only another type needs new child widgets; otherwise the box stays, with its focus.
    const bool rebuild = params.type != _params.type;
    _params = std::move(params);
    _current = _params.text;
    if (rebuild) {
        // A widget holds one layout, so the old one must go before build() sets another. Deleting
        // it leaves the child widgets, which are removed next. The pointers are cleared because
        // build() sets only those its type needs and apply() chooses the box by _area.
        delete layout();
        qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        _line = nullptr;
        _area = nullptr;
        _showPassword = nullptr;
        build();
        // The new box has no fill yet. An empty optional differs from both true and false, so
        // apply() paints it.
        _styledDisabled.reset();
    }
    apply();
}

void InsInput::setText(const QString &text)
{
    _params.text = text;
    _current = text;
    apply();
}

void InsInput::apply()
{
    const int width = Dim::w(_params.width).round();
    QWidget *box = _area ? static_cast<QWidget *>(_area) : static_cast<QWidget *>(_line);
    // The fill through the palette (white, or grey while disabled) and the style's own thin
    // outline: no style sheet per box, so a page of many boxes stays quick to build.
    if (_styledDisabled != _params.disabled) {
        _styledDisabled = _params.disabled;
        form_style::applyBoxFill(box, _params.disabled);
    }
    if (_area) {
        _area->setFixedSize(width, Dim::h(form_style::textareaHeight).round());
        _area->setReadOnly(_params.disabled);
        if (_area->toPlainText() != _current) {
            _area->setPlainText(_current);
            _area->moveCursor(QTextCursor::End);
        }
        return;
    }
    _line->setFixedSize(width, Dim::h(form_style::editorHeight).round());
    _line->setReadOnly(_params.disabled);
    // Writing only a differing text keeps the caret in place when the owner hands back what was
    // just typed.
    if (_line->text() != _current) {
        _line->setText(_current);
        _line->setCursorPosition(int(_current.size()));
    }
    if (_showPassword) {
        _line->setEchoMode(_passwordShown ? QLineEdit::Normal : QLineEdit::Password);
        _showPassword->setText(translate(QStringLiteral("showPassword")));
        _showPassword->setChecked(_passwordShown);
    }
}

QString InsInput::filterTyped(const QString &typed, const InsInputParams &params)
{
    QString text = typed;
    if (params.type == QLatin1String("inputNumber")) {
        static const QRegularExpression number(QStringLiteral("^-?[0-9]*"));
        // The pattern can match nothing at all: "abc" gives "" and "12a3" gives "12".
        text = number.match(text).captured(0);
    }
    // A minus sign counts as a character: with a limit of 3, "-123" becomes "-12".
    if (params.maxLength && *params.maxLength > 0)
        text = text.left(*params.maxLength);
    if (params.pattern) {
        // The group makes the anchors hold for a whole pattern with alternatives. As the cut came
        // first, a limit of 2 with a hexadecimal pattern makes "1" of "g1A", not "1A".
        const QRegularExpression allowed(QStringLiteral("^(?:%1)$").arg(*params.pattern));
        QString kept;
        for (const QChar c : text)
            if (allowed.match(QString(c)).hasMatch())
                kept += c;
        text = kept;
    }
    return text;
}

std::optional<QString> InsInput::correctedNumber(const QString &text, std::optional<qint64> min, std::optional<qint64> max)
{
    if (text.isEmpty() || text == QLatin1String("-"))
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Both limits given as 0: only the plain decimal form (007 -> 7). A missing limit limits nothing.
    if (min == 0 && max == 0)
        return QString::number(number);
    // With limits 1 and 100, "0" gives "1" and "250" gives "100", while "007" falls through and
    // comes back as typed.
    if (min && number < *min)
        return QString::number(*min);
    if (max && number > *max)
        return QString::number(*max);
    return text;
}

void InsInput::onEdited(const QString &typed)
{
    if (_params.disabled)
        return;
    const QString kept = filterTyped(typed, _params);
    _current = kept;
    if (kept != typed) {
        if (_line) {
            _line->setText(kept);
            _line->setCursorPosition(int(kept.size()));
        } else if (_area) {
            _area->setPlainText(kept);
            _area->moveCursor(QTextCursor::End);
        }
    }
    // The owner is told even when the filter dropped the new character and the text is the same as
    // before.
    if (_params.onChanged)
        _params.onChanged(kept);
}

void InsInput::onFocusLost()
{
    if (!isNumber() || _params.disabled)
        return;
    const std::optional<QString> corrected = correctedNumber(_current, _params.min, _params.max);
    if (!corrected)
        return;
    _current = *corrected;
    // The box shows the corrected text before the owner hears of it. The call below is made even
    // if the correction changed nothing.
    apply();
    if (_params.onChanged)
        _params.onChanged(_current);
}

bool InsInput::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed here; passing it on lets the editor do its own work on losing the
    // focus.
    if (event->type() == QEvent::FocusOut && (watched == _line || watched == _area))
        onFocusLost();
    return QWidget::eventFilter(watched, event);
}
