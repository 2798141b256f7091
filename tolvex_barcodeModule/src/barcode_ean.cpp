/*
 * Encodes EAN 13, EAN 8 and UPC A through one shared routine that draws two halves of seven-module
 * digits between three guards. Each convert first passes its data through checkLength, which adds
 * a missing check digit or verifies a given one, and then chooses where the left half starts and
 * which parities it uses. checkLength does not test for digits, so that test happens later, before
 * a character indexes a table.
 */
#include "tolvex_barcode/barcode_ean.h"

#include "ean_digits.h"
#include "message_text.h"

namespace tolvex {

namespace {

using patterns::isDigit;
using patterns::Pattern;

// Guard, the left digits in the parities given, centre guard, the right digits in the R
// set, guard. `digits` is the whole checked data; `first` is where the left half starts.
Modules encodeHalves(const BarcodeEan& barcode, std::u16string_view digits, std::size_t first,
                     std::string_view leftParity) {
    // Both halves have this length, so `digits` must hold first + 2 * half characters: 1 + 12 for
    // EAN 13, 8 for EAN 8, 12 for UPC A.
    const std::size_t half = leftParity.size();
    Modules modules;
    // The guards take 3 + 5 + 3 = 11 modules and each pair of digits 14, so EAN 13 takes 95 and
    // EAN 8 takes 67.
    modules.reserve(11 + 14 * half);
    auto addDigit = [&](std::size_t i, const Pattern* set) {
        if (!isDigit(digits[i])) throw message_text::unableToEncodeCharacter(digits, i, barcode.name());
        const Pattern& p = set[digits[i] - u'0'];
        Barcode1D::add(modules, p.bits, p.count);
    };
    auto addGuard = [&](const Pattern& p) { Barcode1D::add(modules, p.bits, p.count); };
    addGuard(ean_digits::normalGuard);
    for (std::size_t i = 0; i < half; ++i)
        addDigit(first + i, leftParity[i] == 'L' ? ean_digits::lSet.data() : ean_digits::gSet.data());
    addGuard(ean_digits::centreGuard);
    for (std::size_t i = 0; i < half; ++i) addDigit(first + half + i, ean_digits::rSet.data());
    addGuard(ean_digits::normalGuard);
    return modules;
}

} // namespace

std::u16string BarcodeEan::checkLength(std::u16string_view data, int length) const {
    const auto full = static_cast<std::size_t>(length);
    if (data.size() == full - 1) {
        std::u16string checked(data);
        checked += checkSumModulo10(data);
        return checked;
    }
    if (data.size() == full) {
        // The check digit itself stays out of the sum it is compared with.
        const char16_t computed = checkSumModulo10(data.substr(0, full - 1));
        const char16_t given = data[full - 1];
        if (given != computed) {
            throw BarcodeException("Unable to encode " + message_text::quoted(data) + " to " + name() +
                                   " Barcode, checksum " + message_text::quoted(std::u16string_view(&given, 1)) +
                                   " should be " + message_text::quoted(std::u16string_view(&computed, 1)));
        }
        return std::u16string(data);
    }
    throw BarcodeException("Unable to encode " + message_text::quoted(data) + " to " + name() +
                           " Barcode, it is not " + std::to_string(length) + " digits");
}

// Weights alternate 3, 1, 3, ... from the rightmost digit. For "1234567" the sum is 21 + 6 + 15 +
// 4 + 9 + 2 + 3 = 60, so the check digit is 0; the final % 10 turns the 10 into that 0.
char16_t BarcodeEan::checkSumModulo10(std::u16string_view digits) {
    long long sum = 0;
    bool three = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, three = !three)
        sum += (static_cast<long long>(*it) - u'0') * (three ? 3 : 1);
    // Characters below '0' can make the sum negative; this brings the remainder back to 0 to 9.
    const long long rest = ((sum % 10) + 10) % 10;
    return static_cast<char16_t>(u'0' + (10 - rest) % 10);
}

std::string BarcodeEan13::name() const { return "EAN 13"; }

Modules BarcodeEan13::convert(std::u16string_view data) const {
    const std::u16string digits = checkLength(data, 13);
    // The first digit has no pattern of its own: it only selects the left parity, so encodeHalves
    // never tests it.
    if (!isDigit(digits[0])) throw message_text::unableToEncodeCharacter(digits, 0, name());
    return encodeHalves(*this, digits, 1, ean_digits::ean13Parity[digits[0] - u'0']);
}

std::string BarcodeEan8::name() const { return "EAN 8"; }

Modules BarcodeEan8::convert(std::u16string_view data) const {
    return encodeHalves(*this, checkLength(data, 8), 0, "LLLL");
}

std::string BarcodeUpcA::name() const { return "UPC A"; }

Modules BarcodeUpcA::convert(std::u16string_view data) const {
    return encodeHalves(*this, checkLength(data, 12), 0, "LLLLLL");
}

} // namespace tolvex
