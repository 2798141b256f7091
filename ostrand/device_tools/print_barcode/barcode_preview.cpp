#include "device_tools/print_barcode/barcode_preview.h"

#include "device_tools/print_barcode/barcode_checks.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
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
    _symbol = new QLabel(this);
    _below = new QLabel(this);
    _symbol->setFixedSize(boxWidth, boxHeight);
    // The texts above and below keep the room of the larger font while hidden: changing their
    // position or font neither resizes the screen nor moves the symbol.
    QFont largest = font();
    largest.setPixelSize(largeTextPixels);
    for (QLabel *label : {_above, _below}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        label->setFixedHeight(QFontMetrics(largest).height());
    }
    for (QLabel *label : {_above, _symbol, _below}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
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
        try {
            matrix = ZXing::MultiFormatWriter(type.barcodeWidgetValue()).setMargin(0).encode(data.toStdWString(), 0, 0);
        } catch (...) {
            return {};
        }
        columns = matrix.width();
        rows = matrix.height();
        bar = [&matrix](int x, int y) { return matrix.get(x, y); };
    }
    if (columns <= 0 || rows <= 0)
        return {};
    const int scaleX = std::max(1, box.width() / columns);
    const int scaleY = linear ? 1 : std::max(1, box.height() / rows);
    const int scale = linear ? scaleX : std::min(scaleX, scaleY);
    const int symbolWidth = columns * scale;
    const int symbolHeight = linear ? box.height() : rows * scale;

    QImage symbol(symbolWidth, symbolHeight, QImage::Format_Grayscale8);
    symbol.fill(Qt::white);
    {
        QPainter painter(&symbol);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                if (!bar(x, y))
                    continue;
                if (linear)
                    painter.fillRect(x * scale, 0, scale, symbolHeight, Qt::black);
                else
                    painter.fillRect(x * scale, y * scale, scale, scale, Qt::black);
            }
        }
    }
    QImage out(box, QImage::Format_Grayscale8);
    out.fill(Qt::white);
    QPainter painter(&out);
    const QImage fitted = symbol.width() > box.width() || symbol.height() > box.height()
                              ? symbol.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation)
                              : symbol;
    painter.drawImage((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2, fitted);
    return out;
}
