/*
 * Turns a text into a QR picture in two steps: the ZXing writer makes a matrix with one cell per
 * module, and the code here enlarges it by a whole factor and centres it on a white square. Any
 * standard exception from the encoder ends in a log line and a null image, which the caller must
 * test for.
 */
#include "device_tools/qr_setting/qr_code_image.h"

#include "device_tools/print_barcode/symbol_bytes.h"

#include "core/tool/log_utils.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <exception>
#include <string>

namespace qr_code_image {

QImage draw(const QString &text, int side)
{
    // The payload's UTF-8 bytes, in byte mode without an ECI header.
    const std::wstring bytes = symbol_bytes::asByteCharacters(text.toUtf8());
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEccLevel(0);
        // The writer adds no border because the white margin comes from the centring below.
        writer.setMargin(0);
        const ZXing::BitMatrix matrix = writer.encode(bytes, 0, 0);
        const int modules = matrix.width();
        const int quiet = 4;
        // Four modules of white are reserved on each side and the factor is rounded down, so
        // modules stay whole pixels. With side 100 and 25 modules: 100 / 33 = 3, canvas 100,
        // origin (100 - 75) / 2 = 12. With side 20 the factor is held at 1 and the canvas grows to
        // 33, larger than asked.
        const int scale = std::max(1, side / (modules + 2 * quiet));
        const int canvas = std::max(side, (modules + 2 * quiet) * scale);
        const int origin = (canvas - modules * scale) / 2;
        QImage image(canvas, canvas, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < matrix.height(); ++y)
            for (int x = 0; x < modules; ++x)
                if (matrix.get(x, y))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            image.setPixel(origin + x * scale + dx, origin + y * scale + dy, qRgb(0, 0, 0));
        return image;
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("qr code not drawn: ") + QString::fromUtf8(e.what()));
        return QImage();
    }
}

} // namespace qr_code_image
