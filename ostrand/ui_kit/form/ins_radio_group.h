#pragma once
// InsRadioGroup: one radio button per option, in option order, the one whose value equals the
// chosen value switched on (none when no option has it). Choosing an option in an enabled
// group reports its value; a disabled group ignores taps.
#include "ui_kit/form/form_field_model.h"

#include <QList>
#include <QWidget>

#include <functional>

class QRadioButton;

class InsRadioGroup : public QWidget {
    Q_OBJECT
public:
    InsRadioGroup(QList<FormOption> options, FormValue value, bool disabled,
                  std::function<void(const FormValue &)> onChanged, QWidget *parent = nullptr);

    // A redraw: the chosen value is reset to value.
    void setValue(const FormValue &value);
    void setDisabled(bool disabled);

    FormValue chosen() const { return _chosen; }
    QList<QRadioButton *> buttons() const { return _buttons; }
    // The index of the button that is on, -1 for none.
    int checkedIndex() const;

private:
    void choose(int index);
    void showChoice();

    QList<FormOption> _options;
    FormValue _chosen;
    bool _disabled;
    std::function<void(const FormValue &)> _onChanged;
    QList<QRadioButton *> _buttons;
};
