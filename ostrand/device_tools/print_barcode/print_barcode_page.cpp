/*
 * Starts the bloc with its opening events, then builds the body on the resulting state and sets it
 * in a page of fixed width.
 */
#include "device_tools/print_barcode/print_barcode_page.h"

#include "device_tools/print_barcode/print_barcode_body.h"
#include "device_tools/print_barcode/printer_barcode_bloc.h"

#include <QVBoxLayout>

PrintBarcodePage::PrintBarcodePage(std::optional<QList<BarcodeTypeClass>> types, QWidget *parent)
    : QWidget(parent), _bloc(new PrinterBarcodeBloc(this))
{
    _bloc->add(PrintBarcodeEvent::readPaperWidth());
    // An empty list has no first type, so the bloc then keeps the one it has.
    if (types && !types->isEmpty())
        _bloc->add(PrintBarcodeEvent::barcodeTypeChange(types->first()));
    _body = new PrintBarcodeBody(_bloc, types, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_body);
    setFixedWidth(800);
    setMinimumHeight(600);
}
