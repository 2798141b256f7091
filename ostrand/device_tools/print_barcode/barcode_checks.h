#pragma once
// The two checks of the print barcode dialog, stateless and pure:
//
// BarcodeValidator: can the data be encoded in the symbology? The linear symbologies ask the
// encoders of the barcode symbology module (tolvex_barcode), which also draw their preview and
// apply each symbology's character set, length limits and check digits; empty data is never
// valid. QR codes take 1 to 4296 and PDF417 1 to 1800 UTF-16 code units.
//
// BarcodeModuleCounter: does the symbol fit the paper? modules x module width + the margin in
// dots must not exceed the paper width in dots. The margin converts with the connected
// printer's resolution (HttpApi::connectedPrinterDpi) when it is known, else at 8 dots per
// millimetre. The modules come from the same encoders; data they cannot encode counts 0
// modules, which never fits. A QR code is counted as the symbol the printer makes: the
// smallest version that holds the data's UTF-8 bytes at the chosen error-correction level in
// the mode the data allows (numeric, alphanumeric or byte); data no version holds counts 0. A
// PDF417 symbol with the operator's columns (and rows) set has those columns and must hold the
// data in them (at most 90 rows, or in the rows set).
//
// Nothing here raises.
#include "device_tools/print_barcode/barcode_options.h"

#include <QString>

#include <optional>
#include <vector>

class BarcodeValidator {
public:
    static bool isValid(const QString &data, BarcodeTypeClass type);
};

class BarcodeModuleCounter {
public:
    static bool getCommonWidthIsValid(const QString &data, int paperDots, int moduleWidth, int marginMm,
                                      BarcodeTypeClass type, PDF417GradeModeType pdf417Level,
                                      QrCodeEccLevelClass qrLevel, int pdf417Columns = 0, int pdf417Rows = 0);
    static bool getBarcodeWidthIsValid(const QString &data, int paperDots, int moduleWidth, int marginMm,
                                       BarcodeTypeClass type);
    static bool getQrcodeWidthIsValid(const QString &data, int paperDots, int moduleSize, int marginMm,
                                      QrCodeEccLevelClass level);
    // Columns and rows 0: the encoder's own choice.
    static bool getPDF417WidthIsValid(const QString &data, int paperDots, int moduleWidth, int marginMm,
                                      PDF417GradeModeType level, int columns = 0, int rows = 0);
    // True when modules x module width + the margin in dots <= paper dots (and there are modules).
    static bool isWidthLargerPaperWidth(qint64 modules, int moduleWidth, int marginMm, int paperDots);
    // The modules of a linear symbol; 0 for data the encoder refuses and for other types.
    static qint64 countModules(const QString &data, BarcodeTypeClass type);
    // The modules of a linear symbol, left to right (true = bar, no quiet zones); none for data
    // the type's encoder refuses and for a type without an encoder.
    static std::optional<std::vector<bool>> linearModules(const QString &data, BarcodeTypeClass type);

    // The margin in dots: millimetres x the printer's resolution / 25.4 (rounded) when
    // HttpApi::connectedPrinterDpi holds a resolution, else millimetres x 8.
    static int marginDots(int marginMm);

    // The side of the QR symbol in modules; 0 when no version holds the data at that level.
    static int _countQrCodeModules(const QString &data, QrCodeEccLevelClass level);
    // The width of the PDF417 symbol in modules at that level (with the columns and rows set,
    // 0 = the encoder's choice); 0 when it cannot be built.
    static int _countPdf417Modules(const QString &data, PDF417GradeModeType level, int columns = 0, int rows = 0);
};
