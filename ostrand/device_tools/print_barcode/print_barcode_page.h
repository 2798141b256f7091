#pragma once
// The print barcode dialog's page: one state holder for its lifetime, which starts by reading
// the paper width and, with a type list, by choosing its first type; the body 800 pixels wide.
#include "device_tools/print_barcode/barcode_options.h"

#include <QList>
#include <QWidget>

#include <optional>

class PrinterBarcodeBloc;
class PrintBarcodeBody;

class PrintBarcodePage : public QWidget {
    Q_OBJECT
public:
    // types: the type choice offered (none: all eleven).
    explicit PrintBarcodePage(std::optional<QList<BarcodeTypeClass>> types = std::nullopt, QWidget *parent = nullptr);

    PrinterBarcodeBloc *bloc() const { return _bloc; }
    PrintBarcodeBody *body() const { return _body; }

private:
    PrinterBarcodeBloc *_bloc;
    PrintBarcodeBody *_body;
};
