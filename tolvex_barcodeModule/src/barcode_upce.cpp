/*
 * Encodes UPC E by way of the full twelve-digit UPC A number. Short input is expanded with
 * upceToUpca, the check digit is added or verified on the long form, and upcaToUpce then yields
 * the six digits to draw. The number system and check digit get no patterns; they show only in the
 * parities of those six digits. Both conversions throw when the input has no counterpart.
 */
#include "tolvex_barcode/barcode_upce.h"

#include "ean_digits.h"
#include "message_text.h"

#include <algorithm>

namespace tolvex {

namespace {

using patterns::isDigit;

bool allDigits(std::u16string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }

BarcodeException cannotConvert(std::u16string_view text, const std::string& to) {
    return BarcodeException("Unable to convert " + message_text::quoted(text) + " to " + to + " Barcode");
}

} // namespace

std::string BarcodeUpcE::name() const { return "UPC E"; }

std::u16string BarcodeUpcE::upceToUpca(std::u16string_view data) {
    if (data.size() < 6 || data.size() > 8 || !allDigits(data)) throw cannotConvert(data, "UPC A");

    char16_t numberSystem = u'0';
    std::u16string_view code = data;
    std::u16string_view givenCheck;
    // Seven digits are number system and code, eight add a check digit; six leave the number
    // system at 0.
    if (data.size() >= 7) {
        numberSystem = data[0];
        code = data.substr(1, 6);
        givenCheck = data.substr(7);
    }
    if (numberSystem != u'0' && numberSystem != u'1') throw cannotConvert(code, "UPC A");

    const auto d = [&](int i) { return code[i - 1]; };
    std::u16string manufacturer;
    std::u16string product;
    // The last code digit tells where the dropped zeros go. "123450" gives 12000 and 00345, while
    // "123456" gives 12345 and 00006.
    switch (d(6)) {
    case u'0':
    case u'1':
    case u'2':
        manufacturer = {d(1), d(2), d(6), u'0', u'0'};
        product = {u'0', u'0', d(3), d(4), d(5)};
        break;
    case u'3':
        manufacturer = {d(1), d(2), d(3), u'0', u'0'};
        product = {u'0', u'0', u'0', d(4), d(5)};
        break;
    case u'4':
        manufacturer = {d(1), d(2), d(3), d(4), u'0'};
        product = {u'0', u'0', u'0', u'0', d(5)};
        break;
    default:
        manufacturer = {d(1), d(2), d(3), d(4), d(5)};
        product = {u'0', u'0', u'0', u'0', d(6)};
        break;
    }
    std::u16string upca = numberSystem + manufacturer + product;
    if (givenCheck.empty()) upca += checkSumModulo10(upca);
    else upca += givenCheck;
    return upca;
}

std::u16string BarcodeUpcE::upcaToUpce(std::u16string_view data) {
    if (data.size() != 12 || (data[0] != u'0' && data[0] != u'1') || !allDigits(data))
        throw cannotConvert(data, "UPC E");
    const std::u16string_view m = data.substr(1, 5);
    const std::u16string_view p = data.substr(6, 5);
    const int product = std::stoi(std::string(p.begin(), p.end()));

    // These tests mirror the cases in upceToUpca, and their order matters: a number that fits
    // several forms takes the first. 12000 with 00345 returns "123450".
    if (m.substr(3) == u"00" && (m[2] == u'0' || m[2] == u'1' || m[2] == u'2') && product <= 999)
        return {m[0], m[1], p[2], p[3], p[4], m[2]};
    if (m.substr(3) == u"00" && product <= 99) return {m[0], m[1], m[2], p[3], p[4], u'3'};
    if (m[4] == u'0' && product <= 9) return {m[0], m[1], m[2], m[3], p[4], u'4'};
    // Only 5 to 9 can stand last here, since 0 to 4 select the other forms.
    if (m[4] != u'0' && product >= 5 && product <= 9) return {m[0], m[1], m[2], m[3], m[4], p[4]};
    throw cannotConvert(data, "UPC E");
}

Modules BarcodeUpcE::convert(std::u16string_view data) const {
    // Fewer than nine characters count as the short form; otherwise checkLength accepts 11 or 12.
    const std::u16string upca = checkLength(data.size() < 9 ? upceToUpca(data) : std::u16string(data), 12);
    // Must come before the parity lookup, because it proves that the characters used as indexes
    // are digits.
    const std::u16string code = upcaToUpce(upca);
    const bool numberSystemOne = upca[0] == u'1';
    const std::string_view parity = ean_digits::upceParity[upca[11] - u'0'];

    Modules modules;
    // Start guard 3, six digits of 7 and end guard 6 make 51 modules.
    modules.reserve(51);
    add(modules, ean_digits::normalGuard.bits, ean_digits::normalGuard.count);
    for (std::size_t i = 0; i < code.size(); ++i) {
        const bool odd = (parity[i] == 'O') != numberSystemOne;
        const patterns::Pattern& p = (odd ? ean_digits::lSet : ean_digits::gSet)[code[i] - u'0'];
        add(modules, p.bits, p.count);
    }
    add(modules, ean_digits::upceEndGuard.bits, ean_digits::upceEndGuard.count);
    return modules;
}

} // namespace tolvex
