#include "device_tools/print_barcode/barcode_preview.h"

#include "device_tools/print_barcode/barcode_checks.h"
#include "device_tools/print_barcode/symbol_bytes.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

BarcodePreview::BarcodePreview(const BarcodeState &state, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    _above = new QLabel(this);
    _symbol = new QLabel;
    _below = new QLabel(this);
    _symbol->setAlignment(Qt::AlignCenter);
    // The box; a symbol larger than it (one pixel per module at least) scrolls inside it.
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("symbolBox"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setAlignment(Qt::AlignCenter);
    _scroll->setWidget(_symbol);
    _scroll->setFixedSize(boxWidth, boxHeight + _scroll->horizontalScrollBar()->sizeHint().height());
    // The texts above and below keep the room of the larger font while hidden: changing their
    // position or font neither resizes the screen nor moves the symbol.
    QFont largest = font();
    largest.setPixelSize(largeTextPixels);
    for (QLabel *label : {_above, _below}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        label->setFixedHeight(QFontMetrics(largest).height());
        label->setAlignment(Qt::AlignCenter);
    }
    layout->addWidget(_above, 0, Qt::AlignHCenter);
    layout->addWidget(_scroll, 0, Qt::AlignHCenter);
    layout->addWidget(_below, 0, Qt::AlignHCenter);
    redraw(state);
}

void BarcodePreview::follow(const BarcodeState &state)
{
    const Key key{state.barcodeType.value(), state.inputData, state.barcodeParam.barcodeHRI.value(),
                  state.barcodeParam.barcodeHRIFont.value()};
    if (key == _key)
        return;
    redraw(state);
}

void BarcodePreview::redraw(const BarcodeState &state)
{
    _key = Key{state.barcodeType.value(), state.inputData, state.barcodeParam.barcodeHRI.value(),
               state.barcodeParam.barcodeHRIFont.value()};
    ++_draws;
    _image = render(state.barcodeType, state.inputData, QSize(boxWidth, boxHeight));
    _symbol->setPixmap(_image.isNull() ? QPixmap() : QPixmap::fromImage(_image));
    _symbol->setFixedSize(_image.isNull() ? QSize(boxWidth, boxHeight) : _image.size());

    const bool linear = state.barcodeType.isOneDimensional();
    QFont font = this->font();
    font.setPixelSize(state.barcodeParam.barcodeHRIFont.value() == 1 ? smallTextPixels : largeTextPixels);
    for (QLabel *label : {_above, _below}) {
        label->setFont(font);
        label->setText(state.inputData);
    }
    _above->setVisible(linear && state.barcodeParam.barcodeHRI.above());
    _below->setVisible(linear && state.barcodeParam.barcodeHRI.below());
}

QImage BarcodePreview::render(BarcodeTypeClass type, const QString &data, QSize box)
{
    // The symbol as rows of modules: one row for the linear types (their encoders, the ones the
    // data check asks), the matrix of ZXing's writer for QR codes and PDF417.
    const bool linear = type.isOneDimensional();
    int columns = 0;
    int rows = 0;
    std::function<bool(int, int)> bar;
    std::vector<bool> modules;
    ZXing::BitMatrix matrix;
    if (linear) {
        if (data.isEmpty())
            return {};
        std::optional<std::vector<bool>> encoded = BarcodeModuleCounter::linearModules(data, type);
        if (!encoded)
            return {};
        modules = std::move(*encoded);
        columns = int(modules.size());
        rows = 1;
        bar = [&modules](int x, int) { return bool(modules[std::size_t(x)]); };
    } else {
        // The bytes the printer is sent: the data in UTF-8.
        const std::wstring bytes = symbol_bytes::asByteCharacters(data.toUtf8());
        try {
            matrix = ZXing::MultiFormatWriter(type.barcodeWidgetValue()).setMargin(0).encode(bytes, 0, 0);
        } catch (...) {
            return {};
        }
        columns = matrix.width();
        rows = matrix.height();
        bar = [&matrix](int x, int y) { return matrix.get(x, y); };
    }
    if (columns <= 0 || rows <= 0)
        return {};
    // At least one pixel per module: a symbol wider or higher than the box makes the image
    // larger than the box (the preview scrolls), with a quiet zone around it.
    const int scaleX = std::max(1, box.width() / columns);
    const int scaleY = linear ? 1 : std::max(1, box.height() / rows);
    const int scale = linear ? scaleX : std::min(scaleX, scaleY);
    const int symbolWidth = columns * scale;
    const int symbolHeight = linear ? box.height() : rows * scale;
    const int quiet = linear ? 10 : 4 * scale;
    const QSize size(symbolWidth > box.width() ? symbolWidth + 2 * quiet : box.width(),
                     symbolHeight > box.height() ? symbolHeight + 2 * quiet : box.height());

    QImage out(size, QImage::Format_Grayscale8);
    out.fill(Qt::white);
    QPainter painter(&out);
    const int left = (size.width() - symbolWidth) / 2;
    const int top = (size.height() - symbolHeight) / 2;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            if (!bar(x, y))
                continue;
            if (linear)
                painter.fillRect(left + x * scale, top, scale, symbolHeight, Qt::black);
            else
                painter.fillRect(left + x * scale, top + y * scale, scale, scale, Qt::black);
        }
    }
    return out;
}
