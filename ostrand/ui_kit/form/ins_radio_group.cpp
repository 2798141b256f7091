/*
 * Lays out one radio button per option in a row and keeps all of them in step with a single stored
 * value. Clicks arrive in choose and outside changes in setValue or setDisabled; each path ends in
 * showChoice, which derives every button's state from _chosen and _disabled. A button and its
 * option share the same index, so the two lists must keep the same order and length.
 */
#include "ui_kit/form/ins_radio_group.h"

#include "ui_kit/design_size.h"
#include "ui_kit/kit_support.h"

#include <QHBoxLayout>
#include <QRadioButton>

InsRadioGroup::InsRadioGroup(QList<FormOption> options, FormValue value, bool disabled,
                             std::function<void(const FormValue &)> onChanged, QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _chosen(std::move(value)), _disabled(disabled),
      _onChanged(std::move(onChanged))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < _options.size(); ++i) {
        auto *button = new QRadioButton(_options.at(i).label, this);
        // The group decides which button is on (possibly none), not the buttons themselves.
        button->setAutoExclusive(false);
        // The clicked signal comes from the user and not from setChecked, so showChoice can switch
        // buttons without calling choose again.
        connect(button, &QRadioButton::clicked, this, [this, i] { choose(i); });
        _buttons.append(button);
        layout->addWidget(button);
    }
    layout->addStretch();
    kit::watch(this, [this, layout] { layout->setSpacing(Dim::w(20).round()); });
    showChoice();
}

void InsRadioGroup::setValue(const FormValue &value)
{
    _chosen = value;
    showChoice();
}

void InsRadioGroup::setDisabled(bool disabled)
{
    _disabled = disabled;
    showChoice();
}

int InsRadioGroup::checkedIndex() const
{
    for (int i = 0; i < _buttons.size(); ++i)
        if (_buttons.at(i)->isChecked())
            return i;
    return -1;
}

void InsRadioGroup::choose(int index)
{
    if (_disabled) {
        // The click has already flipped the button, so it is set back from _chosen.
        showChoice();
        return;
    }
    _chosen = _options.at(index).value;
    if (_onChanged)
        _onChanged(_chosen);
    // Redrawing after the callback lets a setValue made inside it have the last word. It also
    // turns a button back on when the user clicks the one already chosen, which would otherwise go
    // off.
    showChoice();
}

void InsRadioGroup::showChoice()
{
    for (int i = 0; i < _buttons.size(); ++i) {
        _buttons.at(i)->setEnabled(!_disabled);
        // A null choice lights nothing, even if an option's value is null. Options with equal
        // values light together, and checkedIndex then reports the first.
        _buttons.at(i)->setChecked(!_chosen.is_null() && _options.at(i).value == _chosen);
    }
}
