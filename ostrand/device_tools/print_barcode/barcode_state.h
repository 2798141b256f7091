#pragma once
// The state of the print barcode dialog: immutable values, replaced as a whole by the state
// holder (PrinterBarcodeBloc) after each event.
#include "device_tools/print_barcode/barcode_options.h"

#include <QString>

#include <optional>

// The progress status a page state carries; the barcode dialog always carries `normal`.
enum class ProgressState { normal, loading, success, failure };
struct BlocStateWithProgress {
    ProgressState progressState = ProgressState::normal;
};

// One-dimensional settings: text position and font, module width (2..6 dots), bar height
// (1..255 dots).
struct BarcodeParamClass {
    BarcodeHRIClass barcodeHRI{2};
    BarcodeHRIFontClass barcodeHRIFont{0};
    int barcodeWidth = 2;
    int barcodeHeight = 80;

    struct Changes {
        std::optional<BarcodeHRIClass> barcodeHRI = std::nullopt;
        std::optional<BarcodeHRIFontClass> barcodeHRIFont = std::nullopt;
        std::optional<int> barcodeWidth = std::nullopt;
        std::optional<int> barcodeHeight = std::nullopt;
    };
    BarcodeParamClass copyWith(const Changes &changes) const;
    bool operator==(const BarcodeParamClass &) const = default;
};

struct QrCodeType {
    QrSizeClass size{3};
    QrCodeEccLevelClass eccLevel{0};
    bool operator==(const QrCodeType &) const = default;
};

struct PDF417Type {
    PDF417RowColumnType row{20};
    PDF417RowColumnType column{1};
    PDF417WidthHeightType width{3};  // module width
    PDF417WidthHeightType height{3}; // row height
    PDF417GradeModeType gradeMode{0};

    struct Changes {
        std::optional<PDF417RowColumnType> row = std::nullopt;
        std::optional<PDF417RowColumnType> column = std::nullopt;
        std::optional<PDF417WidthHeightType> width = std::nullopt;
        std::optional<PDF417WidthHeightType> height = std::nullopt;
        std::optional<PDF417GradeModeType> gradeMode = std::nullopt;
    };
    PDF417Type copyWith(const Changes &changes) const;
    bool operator==(const PDF417Type &) const = default;
};

// The printable paper width: the name the paper-width read returned, and the width in dots.
struct PaperOption {
    QString label;
    int dotWidth = 0;
    bool operator==(const PaperOption &) const = default;
};

struct BarcodeState : BlocStateWithProgress {
    BarcodeTypeClass barcodeType{BarcodeTypeClass::code128};
    BarcodeParamClass barcodeParam;
    QrCodeType qrcodeStyle;
    PDF417Type pdf417type;
    QString inputData = BarcodeTypeClass(BarcodeTypeClass::code128).sampleData();
    BarcodeAlignType alignType{1};
    int leftPadding = 0; // millimetres, 0..68
    PaperOption paperDotWidth{QString(), 360};
    // Grows by one for every refused module width or bar height (the inputs reset on it).
    int validationRejectionCount = 0;

    static BarcodeState initial() { return BarcodeState(); }

    struct Changes {
        std::optional<BarcodeTypeClass> barcodeType = std::nullopt;
        std::optional<BarcodeParamClass> barcodeParam = std::nullopt;
        std::optional<QrCodeType> qrcodeStyle = std::nullopt;
        std::optional<PDF417Type> pdf417type = std::nullopt;
        std::optional<QString> inputData = std::nullopt;
        std::optional<BarcodeAlignType> alignType = std::nullopt;
        std::optional<int> leftPadding = std::nullopt;
        std::optional<PaperOption> paperDotWidth = std::nullopt;
        std::optional<int> validationRejectionCount = std::nullopt;
    };
    BarcodeState copyWith(const Changes &changes) const;

    // The module width the width checks use for the current type: the PDF417 module width,
    // the QR module size, else the one-dimensional module width.
    int moduleWidth() const;
};
