/*
 * Wraps the kit's select box so that the dialog deals in plain integers. A choice goes out through
 * onChange; a state comes in through follow(), where _pick turns it into the integer to show.
 */
#include "device_tools/print_barcode/print_common_select_widget.h"

#include <QHBoxLayout>

PropertySelectorRow::PropertySelectorRow(QList<SelItem> items, std::function<int(const BarcodeState &)> pick,
                                         std::function<void(int)> onChange, const BarcodeState &state, QWidget *parent)
    : QWidget(parent), _pick(std::move(pick))
{
    _shown = _pick(state);
    SelectWidgetParams params;
    params.items = std::move(items);
    params.value = QVariant(_shown);
    params.width = Dim::px(230);
    params.height = Dim::px(35);
    params.onChange = [onChange = std::move(onChange)](const QVariant &value) {
        bool ok = false;
        const int v = value.toInt(&ok);
        // Both tests are needed: toInt() also converts a string such as "12", but only a variant
        // that holds an int is passed on.
        if (ok && value.typeId() == QMetaType::Int)
            onChange(v);
    };
    _select = new SelectWidget(std::move(params), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_select);
    layout->addStretch();
}

void PropertySelectorRow::follow(const BarcodeState &state)
{
    const int value = _pick(state);
    if (value == _shown)
        return;
    _shown = value;
    _select->setValue(QVariant(value));
}
