#pragma once
// The body of the print barcode dialog: preview, type choice, parameter rows, left-margin
// slider and print button, one scrolling column. Everything shown comes from the state
// holder's current state (the text inputs keep what is typed until they lose focus).
#include "device_tools/print_barcode/printer_barcode_bloc.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <optional>

class BarcodePreview;
class CommonDataWidget;
class InsButton;
class PropertySelectorRow;
class QLabel;
class QSlider;

class PrintBarcodeBody : public QScrollArea {
    Q_OBJECT
public:
    // The parameter rows, by what they set.
    enum class Row {
        data, alignment, qrSize, qrLevel, hri, hriFont, barcodeWidth, barcodeHeight, pdfColumns, pdfRows,
        pdfRowHeight, pdfModuleWidth, pdfLevel
    };

    PrintBarcodeBody(PrinterBarcodeBloc *bloc, std::optional<QList<BarcodeTypeClass>> types, QWidget *parent = nullptr);

    // The label column width: the widest "<label>：" of the dialog's sixteen keys, plus 10.
    static int _getLabelMaxWidth();
    // The type list offered.
    static QList<BarcodeTypeClass> typeList(const std::optional<QList<BarcodeTypeClass>> &types);

    BarcodePreview *preview() const { return _preview; }
    PropertySelectorRow *typeSelector() const { return _type; }
    QWidget *row(Row row) const { return _rows.value(row); }
    PropertySelectorRow *selector(Row row) const { return _selectors.value(row); }
    CommonDataWidget *input(Row row) const { return _inputs.value(row); }
    QSlider *marginSlider() const { return _slider; }
    QLabel *marginLabel() const { return _marginText; }
    InsButton *printButton() const { return _print; }
    QList<QLabel *> rowLabels() const { return _labels; }

private:
    QWidget *_buildLabelRow(const QString &key, QWidget *control);
    void follow(const BarcodeState &state);

    QPointer<PrinterBarcodeBloc> _bloc;
    int _labelMaxWidth = 0;
    BarcodePreview *_preview = nullptr;
    PropertySelectorRow *_type = nullptr;
    QMap<Row, QWidget *> _rows;
    QMap<Row, PropertySelectorRow *> _selectors;
    QMap<Row, CommonDataWidget *> _inputs;
    QSlider *_slider = nullptr;
    QLabel *_marginText = nullptr;
    InsButton *_print = nullptr;
    QList<QLabel *> _labels;
};
