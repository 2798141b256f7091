#pragma once
// The select rows of the print barcode dialog: the kit's select box (230 x 35) over a list of
// options, following the dialog's state. The options travel in the box as their integers.
#include "device_tools/print_barcode/barcode_state.h"
#include "ui_kit/select_widget.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class PropertySelectorRow : public QWidget {
    Q_OBJECT
public:
    PropertySelectorRow(QList<SelItem> items, std::function<int(const BarcodeState &)> pick,
                        std::function<void(int)> onChange, const BarcodeState &state, QWidget *parent = nullptr);

    // Redraws when the picked value differs from the one shown.
    void follow(const BarcodeState &state);
    SelectWidget *select() const { return _select; }
    int shownValue() const { return _shown; }

private:
    std::function<int(const BarcodeState &)> _pick;
    SelectWidget *_select;
    int _shown = 0;
};

namespace print_common_select_widget {

// One item per option (label = title(option)); choosing one calls onChange with that option.
template <class T>
PropertySelectorRow *buildPropertySelector(const QList<T> &options, std::function<QString(const T &)> title,
                                           std::function<T(const BarcodeState &)> pick,
                                           std::function<void(const T &)> onChange, const BarcodeState &state)
{
    QList<SelItem> items;
    for (const T &option : options)
        items.append(SelItem{title(option), QVariant(option.value())});
    return new PropertySelectorRow(
        std::move(items), [pick](const BarcodeState &s) { return pick(s).value(); },
        [onChange](int value) { onChange(T(value)); }, state);
}

// The same with the options' own titles.
template <class T>
PropertySelectorRow *buildPropertySelector(const QList<T> &options, std::function<T(const BarcodeState &)> pick,
                                           std::function<void(const T &)> onChange, const BarcodeState &state)
{
    return buildPropertySelector<T>(options, [](const T &o) { return o.optionTitle(); }, std::move(pick),
                                    std::move(onChange), state);
}

} // namespace print_common_select_widget
