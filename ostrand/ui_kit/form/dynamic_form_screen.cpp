/*
 * Draws a settings form as a column of rows and keeps the rows in step with the form's state. Each
 * row builds its editor once, by the field's type, and later only gets new values. Edits go from
 * an editor's callback into the state; the state answers with its changed signal, and redraw then
 * decides which rows are visible and refreshes those. Rows and state share the same field objects
 * and the same value map, so a row reads limits, notes and values afresh at each refresh. The
 * state has to exist before the rows, and a first redraw has to follow their construction, because
 * editors are built without a value.
 */
#include "ui_kit/form/dynamic_form_screen.h"

#include "core/request/http_api.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "ui_kit/design_size.h"
#include "ui_kit/form/form_json.h"
#include "ui_kit/form/form_style.h"
#include "ui_kit/form/ins_address_inputs.h"
#include "ui_kit/form/ins_input.h"
#include "ui_kit/form/ins_radio_group.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/select_widget.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using form_json::valueText;

namespace {

// These kinds share one editor class, InsInput, which is told the kind through its params.
bool isTextKind(const QString &type)
{
    return type == QLatin1String("input") || type == QLatin1String("inputNumber") ||
           type == QLatin1String("password") || type == QLatin1String("textarea");
}

InsButton *rowButton(const QString &title, std::function<void()> onPressed, QWidget *parent)
{
    InsButtonParams params;
    params.title = title;
    params.fontSize = Dim::font(12);
    params.width = Dim::w(form_style::buttonWidth);
    params.height = Dim::h(form_style::editorHeight);
    params.isRound = false;
    params.onPressed = std::move(onPressed);
    return new InsButton(std::move(params), parent);
}

// The select editor's value: the index of the first choice with the stored value; none for
// no value, the empty text or a value no choice has.
std::optional<QVariant> choiceIndex(const FormFieldModel &field, const std::optional<FormValue> &value)
{
    // The empty text counts as "nothing selected" even before the choices are searched. Otherwise
    // whole values are compared, not their texts: with choices "0", "2" and "4", a stored "4"
    // gives index 2.
    if (!value || (value->is_string() && valueText(*value).isEmpty()))
        return std::nullopt;
    for (int i = 0; i < field.options.size(); ++i)
        if (field.options.at(i).value == *value)
            return QVariant(i);
    return std::nullopt;
}

} // namespace

// ---- FormRow ------------------------------------------------------------------------------

FormRow::FormRow(FormFieldPtr field, DynamicFormScreenState *state, const DynamicFormScreenParams &params,
                 int labelWidth, QWidget *parent)
    : QFrame(parent), _field(std::move(field)), _state(state), _formReadOnly(params.isReadOnly),
      _showButtons(params.showButtons)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    // The label cell: right-aligned in the label column, a red "*" before required labels.
    // Plain-text labels: a page of many rows lays out quickly.
    auto *cell = new QWidget(this);
    cell->setFixedWidth(labelWidth);
    auto *cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    cellLayout->setSpacing(Dim::w(5).round());
    cellLayout->addStretch();
    if (_field->required) {
        _star = new QLabel(QStringLiteral("*"), cell);
        form_style::labelStyle().applyTo(_star);
        QPalette red = _star->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        _star->setPalette(red);
        cellLayout->addWidget(_star);
    }
    _label = new QLabel(_field->label + QStringLiteral("："), cell);
    _label->setTextFormat(Qt::PlainText);
    _label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the Maximum policy the label does not grow past its size hint, so the stretch in front
    // pushes star and label to the right together.
    _label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // The style has to be on the label before sizeHint is asked below, since the hint depends on
    // the font.
    form_style::labelStyle().applyTo(_label);
    // Only a label longer than its column wraps. A wrapping label's height depends on its
    // width, which makes the layout of every row and of the whole page ask for heights width
    // by width; a label on one line looks the same either way.
    int room = labelWidth;
    // The star and the gap after it use up part of the column. With a column of 100, a star of 6
    // and a gap of 5, a label wider than 89 wraps.
    if (_star)
        room -= _star->sizeHint().width() + cellLayout->spacing();
    if (_label->sizeHint().width() > room)
        _label->setWordWrap(true);
    cellLayout->addWidget(_label);
    layout->addWidget(cell);
    layout->addSpacing(Dim::w(2).round());

    _editor = buildEditor();
    layout->addWidget(_editor);
    layout->addSpacing(Dim::w(10).round());

    _tip = new QLabel(this);
    _tip->setFixedWidth(Dim::w(form_style::tipWidth).round());
    layout->addWidget(_tip);

    // Other rows have no scan button at all, so _scan stays nullptr for them.
    if (_field->paramName.contains(QStringLiteral("WIFI名称"))) {
        const QString key = _field->key;
        _scan = rowButton(QStringLiteral("scanWifi"), [state, key] { spawn(state->scanWifi(key)); }, this);
        layout->addWidget(_scan);
    }

    // The "setting" button sits in a holder with a minimum width. When the button is hidden the
    // holder still takes its room, so the "read" buttons of all rows stay in one column.
    _settingSpace = new QWidget(this);
    _settingSpace->setMinimumWidth(Dim::w(form_style::buttonWidth).round());
    auto *space = new QHBoxLayout(_settingSpace);
    space->setContentsMargins(0, 0, 0, 0);
    const QString key = _field->key;
    // Both row buttons are built in every row; refresh shows or hides them, because the conditions
    // can change while the form is open.
    _setting = rowButton(QStringLiteral("setting"), [state, key] { spawn(state->writeRow(key)); }, _settingSpace);
    space->addWidget(_setting);
    layout->addWidget(_settingSpace);
    layout->addSpacing(Dim::w(10).round());

    _read = rowButton(QStringLiteral("read"), [state, key] { spawn(state->readRow(key)); }, this);
    layout->addWidget(_read);
    layout->addStretch();
}

bool FormRow::disabled() const { return _formReadOnly || _field->readOnly; }

// The kind is decided here once. refreshEditor later recognises the editor by its class, so a new
// kind needs a branch in both methods.
QWidget *FormRow::buildEditor()
{
    const FormFieldPtr field = _field;
    DynamicFormScreenState *state = _state;
    const QString type = field->type;
    if (isTextKind(type)) {
        InsInputParams params;
        params.type = type;
        params.maxLength = field->maxLength;
        params.min = field->min;
        params.max = field->max;
        params.width = form_style::editorWidth;
        params.disabled = disabled();
        params.onChanged = [state, field](const QString &text) { state->storeText(field, text); };
        return new InsInput(std::move(params), this);
    }
    if (type == QLatin1String("select")) {
        SelectWidgetParams params;
        // The widget works with positions as item values, and onChange turns a position back into
        // the choice's stored value. choiceIndex does the opposite when the row is refreshed.
        for (int i = 0; i < field->options.size(); ++i)
            params.items.append(SelItem{field->options.at(i).label, QVariant(i)});
        params.width = Dim::w(form_style::editorWidth);
        params.height = Dim::h(form_style::selectHeight);
        params.disabled = disabled();
        params.onChange = [state, field](const QVariant &index) {
            const int i = index.toInt();
            // The position is checked against the options as they are at the time of the choice,
            // because at() must not be called outside the list.
            if (i >= 0 && i < field->options.size())
                state->storeChoice(field, field->options.at(i).value);
        };
        return new SelectWidget(std::move(params), this);
    }
    if (type == QLatin1String("radioGroup"))
        return new InsRadioGroup(field->options, FormValue(), disabled(),
                                 [state, field](const FormValue &value) { state->storeChoice(field, value); }, this);
    if (type == QLatin1String("ip"))
        return new InsIpInput(QString(), disabled(), [state, field](const QString &text) { state->storeText(field, text); },
                              this);
    if (type == QLatin1String("mac"))
        return new InsMacInput(QString(), disabled(),
                               [state, field](const QString &text) { state->storeText(field, text); }, this);
    // An unknown kind gets a blank widget of the usual editor width, which keeps the note and
    // buttons in their columns. None of the casts in refreshEditor match it, so it is left alone.
    auto *empty = new QWidget(this);
    empty->setFixedWidth(Dim::w(form_style::editorWidth).round());
    return empty;
}

void FormRow::refreshEditor()
{
    const auto it = _state->formData().constFind(_field->key);
    // A key that is not in the map becomes "no value", which the select editor shows as no
    // selection and the text editors receive through valueText.
    const std::optional<FormValue> value =
        it == _state->formData().constEnd() ? std::nullopt : std::optional<FormValue>(*it);
    if (auto *input = qobject_cast<InsInput *>(_editor)) {
        InsInputParams params = input->params();
        params.text = valueText(value);
        // The limits are handed over each time because updateLimits can change them after a read,
        // from dots to millimetres for example.
        params.min = _field->min;
        params.max = _field->max;
        params.disabled = disabled();
        input->setParams(std::move(params));
    } else if (auto *select = qobject_cast<SelectWidget *>(_editor)) {
        const std::optional<QVariant> index = choiceIndex(*_field, value);
        // A change of the disabled state needs the full params, which then carry the new index
        // too. Otherwise only a different index is set, and a select that is already right is not
        // touched.
        if (select->params().disabled != disabled()) {
            SelectWidgetParams params = select->params();
            params.disabled = disabled();
            params.value = index;
            select->setParams(std::move(params));
        } else if (select->params().value != index) {
            select->setValue(index);
        }
    } else if (auto *radio = qobject_cast<InsRadioGroup *>(_editor)) {
        radio->setValue(value.value_or(FormValue()));
    } else if (auto *ip = qobject_cast<InsIpInput *>(_editor)) {
        ip->setValue(valueText(value));
    } else if (auto *mac = qobject_cast<InsMacInput *>(_editor)) {
        mac->setValue(valueText(value));
    }
}

bool FormRow::hasSettingButton() const
{
    // A buzzer child has no button of its own: it is written together with the switch.
    return _showButtons && !_field->readOnly && !_state->isBuzzerChild(_field->key);
}

bool FormRow::hasReadButton() const
{
    // The button needs exactly one connected printer; with none or with two it is hidden.
    return _showButtons && HttpApi::connectIdsList.size() == 1 && !_state->isBuzzerChild(_field->key);
}

void FormRow::refresh(bool highlighted)
{
    refreshEditor();
    const QFontMetrics metrics(_tip->font());
    // The note is cut to the label's fixed width so that a long one cannot widen the row. The tool
    // tip carries the full text.
    _tip->setText(metrics.elidedText(_field->tip, Qt::ElideRight, _tip->width()));
    _tip->setToolTip(_field->tip);
    _setting->setVisible(hasSettingButton());
    _read->setVisible(hasReadButton());
    // A repaint is asked for only when the highlight really flips, as redraw calls this for every
    // visible row.
    if (_highlighted != highlighted) {
        _highlighted = highlighted;
        update();
    }
}

void FormRow::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!_highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(form_style::accent), 2));
    painter.setBrush(QColor::fromRgba(form_style::highlightFill));
    // A pen of width 2 is centred on the outline, so it reaches 1 pixel to each side. Drawing 1
    // pixel inside the rectangle keeps the whole frame within the row.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

// ---- DynamicFormScreen --------------------------------------------------------------------

DynamicFormScreen::DynamicFormScreen(DynamicFormScreenParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    // The state is created first because each row keeps a pointer to it, and it belongs to this
    // widget as its parent.
    _state = new DynamicFormScreenState(_params.fields, _params.formData, _params.onChange, this);
    _state->setDialogContext(this);
    // One width is used for all rows, so the editors line up. It follows the longest label but
    // stops at the column's maximum; longer labels wrap in FormRow.
    _labelWidth = std::min(dynamic_form::getLabelMaxWidth(_params.fields) + int(form_style::labelColumnPadding),
                           Dim::w(form_style::labelColumnMax).round());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Dim::h(6).round());
    for (const FormFieldPtr &field : _params.fields) {
        auto *row = new FormRow(field, _state, _params, _labelWidth, this);
        column->addWidget(row);
        _rowList.append(row);
        // If two fields share a key, the first row is the one found by key, just as
        // DynamicFormScreenState::field finds the first field. Both rows are still in _rowList and
        // are drawn.
        if (!_rows.contains(field->key))
            _rows.insert(field->key, row);
    }
    column->addStretch();

    connect(_state, &DynamicFormScreenState::changed, this, &DynamicFormScreen::redraw);
    connect(_state, &DynamicFormScreenState::scrollRequested, this, &DynamicFormScreen::scrollTo);
    // Fills the editors and hides the rows that are not shown at the start; without it the form
    // would stay blank until the first change.
    redraw();
}

void DynamicFormScreen::setHighlightKey(std::optional<QString> key)
{
    _params.highlightKey = std::move(key);
    redraw();
}

void DynamicFormScreen::redraw()
{
    const FormFieldList shown = _state->shownFields();
    for (FormRow *row : _rowList) {
        // The field objects themselves are compared, not their keys, so two fields with one key
        // are shown or hidden separately.
        const bool visible = shown.contains(row->field());
        // A hidden row is not refreshed. It catches up when it is shown again, because refresh
        // runs before setVisible.
        if (visible)
            row->refresh(_params.highlightKey && *_params.highlightKey == row->field()->key);
        // isHidden tells whether the row itself was hidden, whereas isVisible would also be false
        // while the page around it is not on screen. The comparison is true when the row's state
        // differs from the wanted one.
        if (row->isHidden() == visible)
            row->setVisible(visible);
    }
}

QStringList DynamicFormScreen::shownKeys() const
{
    QStringList keys;
    for (FormRow *row : _rowList)
        if (!row->isHidden())
            keys.append(row->field()->key);
    return keys;
}

// Does nothing if the key is unknown, the row is hidden or no scroll area encloses the form.
void DynamicFormScreen::scrollTo(const QString &key)
{
    FormRow *target = row(key);
    if (!target || target->isHidden())
        return;
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    if (!area || !area->widget())
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // The position is measured within the scrolled content, so it does not depend on where the bar
    // stands now.
    const int rowTop = target->mapTo(area->widget(), QPoint(0, 0)).y();
    // Aims to put the row's top about a third of the way down. With a viewport 600 high and a row
    // at 1000, the target is 820; a row at 100 gives -80, which the clamp raises to the bar's
    // minimum.
    const int wanted = rowTop - int(area->viewport()->height() * 0.3);
    const int end = std::clamp(wanted, bar->minimum(), bar->maximum());
    // The bar is the parent, so the animation goes away with it if the page closes during the
    // scroll; otherwise it deletes itself when it stops.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(int(timing::scaled(std::chrono::milliseconds(300)).count()));
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(end);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
