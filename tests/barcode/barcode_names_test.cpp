/*
 * Pins the texts and defaults that the barcode library shows to its callers: symbology names,
 * enumeration strings, exception text and factory settings. Each test builds its own values and
 * shares no state with the others, so they can run in any order. The expected strings are written
 * out in full, so a changed spelling or prefix fails here.
 */
#include "tolvex_barcode/barcodes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tolvex;

// The base class pointer lets one table hold all the kinds, so the checks go through the Barcode
// interface.
struct NamedBarcode {
    std::shared_ptr<const Barcode> barcode;
    const char* name;
};

TEST(BarcodeNames, EachSymbologyHasItsNameAndRendersWithIt) {
    const std::vector<NamedBarcode> cases{
        {std::make_shared<BarcodeCodabar>(Barcode::codabar()), "CODABAR"},
        {std::make_shared<BarcodeCode128>(Barcode::code128()), "CODE 128"},
        {std::make_shared<BarcodeCode39>(Barcode::code39()), "CODE 39"},
        {std::make_shared<BarcodeCode93>(), "CODE 93"},
        {std::make_shared<BarcodeEan13>(Barcode::ean13()), "EAN 13"},
        {std::make_shared<BarcodeEan8>(Barcode::ean8()), "EAN 8"},
        {std::make_shared<BarcodeItf>(Barcode::itf()), "ITF"},
        {std::make_shared<BarcodeUpcA>(), "UPC A"},
        {std::make_shared<BarcodeUpcE>(Barcode::upcE()), "UPC E"},
        {std::make_shared<BarcodePDF417>(Barcode::pdf417(Pdf417SecurityLevel::level2)), "PDF417"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.barcode->name(), c.name);
        // The rendering is the name behind a fixed prefix: EAN 13 gives Barcode EAN 13.
        EXPECT_EQ(c.barcode->toString(), std::string("Barcode ") + c.name);
    }
}

TEST(BarcodeNames, EnumerationsRenderWithTheirTypeName) {
    EXPECT_EQ(toString(BarcodeCodabarStartStop::A), "BarcodeCodabarStartStop.A");
    EXPECT_EQ(toString(BarcodeCodabarStartStop::D), "BarcodeCodabarStartStop.D");
    EXPECT_EQ(toString(Pdf417SecurityLevel::level0), "Pdf417SecurityLevel.level0");
    EXPECT_EQ(toString(Pdf417SecurityLevel::level8), "Pdf417SecurityLevel.level8");
}

TEST(BarcodeNames, ExceptionCarriesItsMessage) {
    const BarcodeException e("Unable to fit data in barcode");
    EXPECT_EQ(e.message, "Unable to fit data in barcode");
    // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(e.what(), "Unable to fit data in barcode");
    EXPECT_EQ(e.toString(), "BarcodeException: Unable to fit data in barcode");
}

TEST(BarcodeNames, FactoriesSetTheirDefaults) {
    const BarcodeCodabar codabar = Barcode::codabar();
    EXPECT_EQ(codabar.start(), BarcodeCodabarStartStop::A);
    EXPECT_EQ(codabar.stop(), BarcodeCodabarStartStop::B);

    // The level is passed in while row height and ratio are left out, so the last two checks show
    // the defaults.
    const BarcodePDF417 pdf417 = Barcode::pdf417(Pdf417SecurityLevel::level5);
    EXPECT_EQ(pdf417.securityLevel(), Pdf417SecurityLevel::level5);
    EXPECT_DOUBLE_EQ(pdf417.rowHeight(), 2.0);
    EXPECT_DOUBLE_EQ(pdf417.targetRatio(), 3.0);
}

} // namespace
