#pragma once
// The state holder of the print barcode dialog: takes PrintBarcodeEvent values and publishes a
// new BarcodeState after each handled event (every change and every refusal publishes, so the
// dialog always redraws). Changes that can widen the symbol pass the paper-width check first;
// data passes the data check. A refusal shows a toast and keeps the old value.
//
// The paper-width read and the print wait for the printers without holding back later
// events; one that ends after the state holder is gone publishes nothing. Toasts go through
// ToastService, the same text not twice within 2 s.
#include "device_tools/print_barcode/barcode_state.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <variant>

namespace barcode_event {
struct BarcodeTypeChange { BarcodeTypeClass type; };
struct EccLevelChange { QrCodeEccLevelClass level; };
struct QrCodeSizeChange { QrSizeClass size; };
struct DataChange { QString data; };
struct ChangeAlign { BarcodeAlignType align; };
struct ChangeLeftMargin { int millimetres = 0; };
struct ChangeHRI { BarcodeHRIClass hri; };
struct ChangeHRIFont { BarcodeHRIFontClass font; };
struct ChangeBarcodeWidth { QString typed; };
struct ChangeBarcodeHeight { QString typed; };
struct ChangePDF417Row { PDF417RowColumnType row; };
struct ChangePDF417Col { PDF417RowColumnType column; };
struct ChangePDF417Width { PDF417WidthHeightType width; };
struct ChangePDF417Height { PDF417WidthHeightType height; };
struct ChangePDFGradeMode { PDF417GradeModeType level; };
struct Print {};
struct ReadPaperWidth {};
} // namespace barcode_event

class PrintBarcodeEvent {
public:
    using Value = std::variant<barcode_event::BarcodeTypeChange, barcode_event::EccLevelChange,
                               barcode_event::QrCodeSizeChange, barcode_event::DataChange, barcode_event::ChangeAlign,
                               barcode_event::ChangeLeftMargin, barcode_event::ChangeHRI, barcode_event::ChangeHRIFont,
                               barcode_event::ChangeBarcodeWidth, barcode_event::ChangeBarcodeHeight,
                               barcode_event::ChangePDF417Row, barcode_event::ChangePDF417Col,
                               barcode_event::ChangePDF417Width, barcode_event::ChangePDF417Height,
                               barcode_event::ChangePDFGradeMode, barcode_event::Print, barcode_event::ReadPaperWidth>;

    static PrintBarcodeEvent barcodeTypeChange(BarcodeTypeClass type) { return {barcode_event::BarcodeTypeChange{type}}; }
    static PrintBarcodeEvent eccLevelChange(QrCodeEccLevelClass level) { return {barcode_event::EccLevelChange{level}}; }
    static PrintBarcodeEvent qrCodeSizeChange(QrSizeClass size) { return {barcode_event::QrCodeSizeChange{size}}; }
    static PrintBarcodeEvent dataChange(QString data) { return {barcode_event::DataChange{std::move(data)}}; }
    static PrintBarcodeEvent changeAlign(BarcodeAlignType align) { return {barcode_event::ChangeAlign{align}}; }
    static PrintBarcodeEvent changeLeftMargin(int mm) { return {barcode_event::ChangeLeftMargin{mm}}; }
    static PrintBarcodeEvent changeHRI(BarcodeHRIClass hri) { return {barcode_event::ChangeHRI{hri}}; }
    static PrintBarcodeEvent changeHRIFont(BarcodeHRIFontClass font) { return {barcode_event::ChangeHRIFont{font}}; }
    static PrintBarcodeEvent changeBarcodeWidth(QString typed) { return {barcode_event::ChangeBarcodeWidth{std::move(typed)}}; }
    static PrintBarcodeEvent changeBarcodeHeight(QString typed) { return {barcode_event::ChangeBarcodeHeight{std::move(typed)}}; }
    static PrintBarcodeEvent changePDF417Row(PDF417RowColumnType row) { return {barcode_event::ChangePDF417Row{row}}; }
    static PrintBarcodeEvent changePDF417Col(PDF417RowColumnType col) { return {barcode_event::ChangePDF417Col{col}}; }
    static PrintBarcodeEvent changePDF417Width(PDF417WidthHeightType w) { return {barcode_event::ChangePDF417Width{w}}; }
    static PrintBarcodeEvent changePDF417Height(PDF417WidthHeightType h) { return {barcode_event::ChangePDF417Height{h}}; }
    static PrintBarcodeEvent changePDFGradeMode(PDF417GradeModeType g) { return {barcode_event::ChangePDFGradeMode{g}}; }
    static PrintBarcodeEvent print() { return {barcode_event::Print{}}; }
    static PrintBarcodeEvent readPaperWidth() { return {barcode_event::ReadPaperWidth{}}; }

    const Value &value() const { return _value; }

private:
    PrintBarcodeEvent(Value value) : _value(std::move(value)) {}
    Value _value;
};

class PrinterBarcodeBloc : public QObject {
    Q_OBJECT
public:
    explicit PrinterBarcodeBloc(QObject *parent = nullptr);

    const BarcodeState &state() const { return _state; }
    void add(const PrintBarcodeEvent &event);

    // The ESC/POS job of a state (exposed for tests and the print handler).
    static QByteArray buildCommands(const BarcodeState &state);
    // Bytes as two lower-case digits each, separated by single blanks.
    static QString commandHex(const QByteArray &bytes);
    // Sends the job to every batch device after a reconnect; true when every device answered
    // code 0 (false for an empty batch).
    static QCoro::Task<bool> _sendBarcodeCommands(QByteArray commands);

signals:
    void stateChanged(const BarcodeState &state);

private:
    void publish(BarcodeState state);
    // Publishes the state unchanged, after the toast.
    void refuse(const QString &toastKey, bool countRejection = false);
    void _showToast(const QString &text);
    bool fitsWith(const BarcodeState &candidate) const;

    static QCoro::Task<void> _onReadPaperWidth(QPointer<PrinterBarcodeBloc> self);
    static QCoro::Task<void> _onPrint(QPointer<PrinterBarcodeBloc> self, BarcodeState at);

    BarcodeState _state = BarcodeState::initial();
    QString _lastToast;
    QElapsedTimer _lastToastTime;
};
