#pragma once
// The symbol preview of the print barcode dialog: the symbol (drawn from the modules of the
// barcode symbology module's encoders for the linear types, the same ones that decide whether
// their data is valid, and by ZXing's writer for QR codes and PDF417 from the bytes the printer
// is sent, the data in UTF-8), black on white and without its own text, centred in a 300 x 80
// box. Every module gets one pixel at least: a symbol that needs more room than the box is
// drawn larger, with a quiet zone, and scrolls inside the box; for the linear types the data
// is written above and/or below it as the text position says (font size 15 for font A, 12 for
// font B). Redrawn only when the type, the data, the text position or the text font changes.
#include "device_tools/print_barcode/barcode_state.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;

class BarcodePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxWidth = 300;
    static constexpr int boxHeight = 80;
    // Pixel sizes of the human-readable text: font 1 is the small one.
    static constexpr int smallTextPixels = 12;
    static constexpr int largeTextPixels = 15;

    explicit BarcodePreview(const BarcodeState &state, QWidget *parent = nullptr);
    void follow(const BarcodeState &state);

    // The drawn symbol on white: the box, or larger for a symbol that needs more room; a null
    // image when the data cannot be drawn.
    const QImage &symbolImage() const { return _image; }
    QLabel *textAbove() const { return _above; }
    QScrollArea *symbolBox() const { return _scroll; }
    QLabel *textBelow() const { return _below; }
    // How often the symbol was drawn (it is not redrawn for unrelated changes).
    int drawCount() const { return _draws; }

    // The symbol of the data drawn into a box of the given size (larger when the symbol needs
    // it); null when it cannot be drawn.
    static QImage render(BarcodeTypeClass type, const QString &data, QSize box);

private:
    struct Key {
        int type = -1;
        QString data;
        int hri = -1;
        int font = -1;
        bool operator==(const Key &) const = default;
    };
    void redraw(const BarcodeState &state);

    Key _key;
    QImage _image;
    QLabel *_above;
    QLabel *_symbol;
    QScrollArea *_scroll;
    QLabel *_below;
    int _draws = 0;
};
