#pragma once
// Drawing a QR code: the text's UTF-8 bytes in byte mode, error-correction level L, the
// smallest version that holds them, black modules on white.
#include <QImage>
#include <QString>

namespace qr_code_image {
// The code drawn into a square of the given side in pixels (with a quiet zone); a null image
// when the text does not fit in a QR code.
QImage draw(const QString &text, int side);
} // namespace qr_code_image
