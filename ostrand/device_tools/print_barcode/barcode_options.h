#pragma once
// The option values of the print barcode dialog.
#include "device_tools/print_barcode/ui_option.h"

#include <QList>
#include <QString>

#include <ZXing/BarcodeFormat.h>

// Symbology code: 0 QR code, 1 PDF417, 65..73 the ESC/POS bar code systems of GS k.
class BarcodeTypeClass : public IntOption<BarcodeTypeClass> {
public:
    using IntOption::IntOption;
    static constexpr int qrCode = 0, pdf417 = 1, upcA = 65, upcE = 66, ean13 = 67, ean8 = 68, code39 = 69, itf = 70,
                         codabar = 71, code93 = 72, code128 = 73;

    // "UPC-A", ..., "QR CODE", "PDF417"; any other code "CODE 128".
    QString optionTitle() const override;
    bool isOneDimensional() const { return value() >= upcA && value() <= code128; }
    // The drawing component's symbology for the preview (any other code: Code 128).
    ZXing::BarcodeFormat barcodeWidgetValue() const;
    // The sample data a type change puts into the data field.
    QString sampleData() const;

    // 65..73, then QR code and PDF417.
    static QList<BarcodeTypeClass> all();
    // The nine linear symbologies, and the two two-dimensional ones.
    static QList<BarcodeTypeClass> oneDimensional();
    static QList<BarcodeTypeClass> twoDimensional();
};

// 0 left, 1 centre, 2 right.
class BarcodeAlignType : public IntOption<BarcodeAlignType> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override;
    static QList<BarcodeAlignType> all();
};

// Human-readable text: 0 none, 1 above, 2 below, 3 above and below.
class BarcodeHRIClass : public IntOption<BarcodeHRIClass> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override;
    bool above() const { return value() == 1 || value() == 3; }
    bool below() const { return value() == 2 || value() == 3; }
    static QList<BarcodeHRIClass> all();
};

// 0 font A, 1 font B.
class BarcodeHRIFontClass : public IntOption<BarcodeHRIFontClass> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override;
    static QList<BarcodeHRIFontClass> all();
};

// QR module size in dots, 1..16.
class QrSizeClass : public IntOption<QrSizeClass> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override { return QString::number(value()); }
    static QList<QrSizeClass> getAllSize();
};

// QR error-correction level index: 0 L, 1 M, 2 Q, 3 H.
class QrCodeEccLevelClass : public IntOption<QrCodeEccLevelClass> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override;
    static QList<QrCodeEccLevelClass> all();
};

// PDF417 rows or columns, 0..30.
class PDF417RowColumnType : public IntOption<PDF417RowColumnType> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override { return QString::number(value()); }
    static QList<PDF417RowColumnType> allPDF417Row();
};

// PDF417 module width or row height, 2..8.
class PDF417WidthHeightType : public IntOption<PDF417WidthHeightType> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override { return QString::number(value()); }
    static QList<PDF417WidthHeightType> allPDF417WidthHeight();
};

// PDF417 error-correction level, 0..8.
class PDF417GradeModeType : public IntOption<PDF417GradeModeType> {
public:
    using IntOption::IntOption;
    QString optionTitle() const override { return QString::number(value()); }
    static QList<PDF417GradeModeType> allGradeMode();
};
