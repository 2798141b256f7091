/*
 * Edits an address as a row of small boxes with fixed separators between them. In both widgets
 * _parts holds the text of each box: setValue() splits the owner's value into it and showParts()
 * copies it to the boxes. In the other direction onEdited() stores a typed part, moves the focus
 * on when the box is full and passes the joined address to the owner. Text written to a box by
 * code does not come back through onEdited(), so a redraw causes no loop.
 */
#include "ui_kit/form/ins_address_inputs.h"

#include "ui_kit/design_size.h"
#include "ui_kit/form/form_style.h"
#include "ui_kit/form/ins_input.h"
#include "ui_kit/kit_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
QLabel *separator(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    kit::watch(label, [label] { label->setFixedWidth(Dim::w(form_style::partGap).round()); });
    return label;
}

bool allEmpty(const QStringList &parts)
{
    for (const QString &part : parts)
        if (!part.isEmpty())
            return false;
    return true;
}
} // namespace

// ---- InsIpInput ---------------------------------------------------------------------------

InsIpInput::InsIpInput(const QString &value, bool disabled, std::function<void(const QString &)> onChanged,
                       QWidget *parent)
    : QWidget(parent), _value(value), _parts(splitValue(value)), _disabled(disabled), _onChanged(std::move(onChanged))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(separator(QStringLiteral("."), this));
        auto *box = new QLineEdit(this);
        box->setAlignment(Qt::AlignCenter);
        box->setMaxLength(3);
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), box));
        // textEdited, unlike textChanged, stays silent on setText(); showParts() and onEdited()
        // rely on this when they write to the boxes.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &text) { onEdited(i, text); });
        _boxes[static_cast<size_t>(i)] = box;
        layout->addWidget(box);
    }
    layout->addStretch();
    kit::watch(this, [this] {
        for (QLineEdit *box : _boxes)
            box->setFixedSize(Dim::w(form_style::partBoxWidth).round(), Dim::h(form_style::editorHeight).round());
    });
    // Comes last because it reads all four boxes, which must exist by then.
    showParts();
}

// Only the number of pieces counts, not what they hold. "10..." gives "10" and three empty parts,
// so a half-typed address survives the way to the owner and back, while "1.2.3" gives four empty
// parts.
QStringList InsIpInput::splitValue(const QString &value)
{
    const QStringList pieces = value.split(QLatin1Char('.'));
    if (!value.isEmpty() && pieces.size() == 4)
        return pieces;
    return {QString(), QString(), QString(), QString()};
}

void InsIpInput::setValue(const QString &value)
{
    // The same value again keeps the parts, but the boxes are still brought in line with them
    // below.
    if (value != _value) {
        _value = value;
        _parts = splitValue(value);
    }
    showParts();
}

void InsIpInput::showParts()
{
    for (int i = 0; i < 4; ++i) {
        QLineEdit *box = _boxes[static_cast<size_t>(i)];
        // A new box is not read-only, so in an enabled editor the two flags agree from the start;
        // _filled forces the first fill.
        if (box->isReadOnly() != _disabled || !_filled) {
            box->setReadOnly(_disabled);
            form_style::applyBoxFill(box, _disabled);
        }
        // Writing an equal text would still throw the caret to the end while the user is typing.
        if (box->text() != _parts.at(i))
            box->setText(_parts.at(i));
    }
    _filled = true;
}

void InsIpInput::onEdited(int index, const QString &text)
{
    _parts[index] = text;
    // The other boxes are put back to their parts, so the joined text matches what is shown.
    for (int i = 0; i < 4; ++i)
        if (i != index && _boxes[static_cast<size_t>(i)]->text() != _parts.at(i))
            _boxes[static_cast<size_t>(i)]->setText(_parts.at(i));
    // A third digit moves on to the next box and selects its old text, so typing replaces it. The
    // last box keeps the focus.
    if (text.size() == 3 && index < 3) {
        QLineEdit *next = _boxes[static_cast<size_t>(index + 1)];
        next->setFocus(Qt::TabFocusReason);
        if (!next->text().isEmpty())
            next->selectAll();
    }
    // "192", "168" and two empty parts join to "192.168..", which splitValue() takes apart into
    // the same four. Four empty parts would join to "...", hence the empty text.
    const QString joined = allEmpty(_parts) ? QString() : _parts.join(QLatin1Char('.'));
    // The owner hands the joined text back at its next redraw; it is the value already shown.
    _value = joined;
    if (_onChanged)
        _onChanged(joined);
}

// ---- InsMacInput --------------------------------------------------------------------------

InsMacInput::InsMacInput(const QString &value, bool disabled, std::function<void(const QString &)> onChanged,
                         QWidget *parent)
    : QWidget(parent), _disabled(disabled), _onChanged(std::move(onChanged))
{
    // The six entries must exist before setValue() runs: a value it cannot split leaves _parts
    // alone, and showParts() reads all six.
    for (int i = 0; i < 6; ++i)
        _parts.append(QString());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            layout->addWidget(separator(QStringLiteral(":"), this));
        InsInputParams params;
        params.type = QStringLiteral("input");
        params.maxLength = 2;
        params.width = form_style::partBoxWidth;
        // InsInput applies this to each character after cutting the text to two, so parts reach
        // onEdited() already filtered.
        params.pattern = QStringLiteral("[0-9A-Fa-f]");
        params.disabled = _disabled;
        params.onChanged = [this, i](const QString &text) { onEdited(i, text); };
        auto *box = new InsInput(std::move(params), this);
        _boxes[static_cast<size_t>(i)] = box;
        layout->addWidget(box);
    }
    layout->addStretch();
    setValue(value);
}

void InsMacInput::setValue(const QString &value)
{
    const QStringList pieces = value.split(QLatin1Char(':'));
    // Tested before the count because splitting an empty text gives one piece, which would leave
    // the old address standing.
    if (value.isEmpty()) {
        for (QString &part : _parts)
            part.clear();
    } else if (pieces.size() == 6) {
        // Pieces are taken as given: lower-case digits stay so until their box is edited.
        _parts = pieces;
    }
    showParts();
}

void InsMacInput::showParts()
{
    for (int i = 0; i < 6; ++i) {
        InsInput *box = _boxes[static_cast<size_t>(i)];
        InsInputParams params = box->params();
        if (params.disabled != _disabled) {
            params.disabled = _disabled;
            params.text = _parts.at(i);
            box->setParams(std::move(params));
        } else if (box->currentText() != _parts.at(i)) {
            // Boxes that already show their part are left alone, so a redraw does not disturb
            // them.
            box->setText(_parts.at(i));
        }
    }
}

void InsMacInput::onEdited(int index, const QString &text)
{
    // Typing "0a" stores "0A", and the box is rewritten to match. InsInput::setText() does not
    // call onChanged, so this method is not entered again.
    _parts[index] = text.toUpper();
    if (_boxes[static_cast<size_t>(index)]->currentText() != _parts.at(index))
        _boxes[static_cast<size_t>(index)]->setText(_parts.at(index));
    if (text.size() == 2 && index < 5)
        _boxes[static_cast<size_t>(index + 1)]->setFocus(Qt::TabFocusReason);
    // Six empty boxes are an empty address, not ":::::", so a cleared address is seen as empty.
    const QString joined = allEmpty(_parts) ? QString() : _parts.join(QLatin1Char(':'));
    if (_onChanged)
        _onChanged(joined);
}
