#pragma once

#include "tolvex_barcode/barcode_1d.h"

#include <string>

namespace tolvex {

// Start and stop characters of a Codabar symbol.
enum class BarcodeCodabarStartStop { A, B, C, D };

// "BarcodeCodabarStartStop." followed by the member's name.
std::string toString(BarcodeCodabarStartStop value);

// Codabar: digits and "-", "$", ":", "/", ".", "+" between a start and a stop character,
// each character followed by one narrow space, no check character. Letters (the start and
// stop characters included) cannot be data.
class BarcodeCodabar : public Barcode1D {
public:
    explicit BarcodeCodabar(BarcodeCodabarStartStop start = BarcodeCodabarStartStop::A,
                            BarcodeCodabarStartStop stop = BarcodeCodabarStartStop::B);

    BarcodeCodabarStartStop start() const { return _start; }
    BarcodeCodabarStartStop stop() const { return _stop; }

    std::string name() const override;
    Modules convert(std::u16string_view data) const override;

private:
    BarcodeCodabarStartStop _start;
    BarcodeCodabarStartStop _stop;
};

} // namespace tolvex
