#include "device_tools/print_barcode/barcode_preview.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

BarcodePreview::BarcodePreview(const BarcodeState &state, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    _above = new QLabel(this);
    _symbol = new QLabel(this);
    _below = new QLabel(this);
    _symbol->setFixedSize(boxWidth, boxHeight);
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
    font.setPixelSize(state.barcodeParam.barcodeHRIFont.value() == 1 ? 12 : 15);
    for (QLabel *label : {_above, _below}) {
        label->setFont(font);
        label->setText(state.inputData);
    }
    _above->setVisible(linear && state.barcodeParam.barcodeHRI.above());
    _below->setVisible(linear && state.barcodeParam.barcodeHRI.below());
}

QImage BarcodePreview::render(BarcodeTypeClass type, const QString &data, QSize box)
{
    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(type.barcodeWidgetValue()).setMargin(0).encode(data.toStdWString(), 0, 0);
    } catch (...) {
        return {};
    }
    if (matrix.width() <= 0 || matrix.height() <= 0)
        return {};
    const bool linear = type.isOneDimensional();
    const int scaleX = std::max(1, box.width() / matrix.width());
    const int scaleY = linear ? 1 : std::max(1, box.height() / matrix.height());
    const int scale = linear ? scaleX : std::min(scaleX, scaleY);
    const int symbolWidth = matrix.width() * scale;
    const int symbolHeight = linear ? box.height() : matrix.height() * scale;

    QImage symbol(symbolWidth, symbolHeight, QImage::Format_Grayscale8);
    symbol.fill(Qt::white);
    {
        QPainter painter(&symbol);
        for (int y = 0; y < matrix.height(); ++y) {
            for (int x = 0; x < matrix.width(); ++x) {
                if (!matrix.get(x, y))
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
