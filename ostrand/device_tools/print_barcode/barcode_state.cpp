/*
 * Derives new dialog states from old ones without altering the original: each copyWith copies the
 * whole value, then overwrites the fields whose optional is set. Fields without an entry in
 * Changes, such as progressState, carry over from the copy.
 */
#include "device_tools/print_barcode/barcode_state.h"

namespace {
template <class T>
void take(T &field, const std::optional<T> &change)
{
    // Tests whether a value is present, not what it is: a left padding of 0 or an empty text is a
    // real change.
    if (change)
        field = *change;
}
} // namespace

BarcodeParamClass BarcodeParamClass::copyWith(const Changes &c) const
{
    BarcodeParamClass out = *this;
    take(out.barcodeHRI, c.barcodeHRI);
    take(out.barcodeHRIFont, c.barcodeHRIFont);
    take(out.barcodeWidth, c.barcodeWidth);
    take(out.barcodeHeight, c.barcodeHeight);
    return out;
}

PDF417Type PDF417Type::copyWith(const Changes &c) const
{
    PDF417Type out = *this;
    take(out.row, c.row);
    take(out.column, c.column);
    take(out.width, c.width);
    take(out.height, c.height);
    take(out.gradeMode, c.gradeMode);
    return out;
}

BarcodeState BarcodeState::copyWith(const Changes &c) const
{
    BarcodeState out = *this;
    take(out.barcodeType, c.barcodeType);
    // Nested settings are replaced whole, so a single inner field is changed by calling the nested
    // copyWith first.
    take(out.barcodeParam, c.barcodeParam);
    take(out.qrcodeStyle, c.qrcodeStyle);
    take(out.pdf417type, c.pdf417type);
    take(out.inputData, c.inputData);
    take(out.alignType, c.alignType);
    take(out.leftPadding, c.leftPadding);
    take(out.paperDotWidth, c.paperDotWidth);
    take(out.validationRejectionCount, c.validationRejectionCount);
    return out;
}

int BarcodeState::moduleWidth() const
{
    switch (barcodeType.value()) {
    case BarcodeTypeClass::pdf417: return pdf417type.width.value();
    case BarcodeTypeClass::qrCode: return qrcodeStyle.size.value();
    // Also serves unknown codes.
    default: return barcodeParam.barcodeWidth;
    }
}
