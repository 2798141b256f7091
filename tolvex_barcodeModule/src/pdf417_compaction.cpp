// PDF417 high-level encoding: the bytes become data codewords by text, numeric and byte
// compaction.

#include "tolvex_barcode/barcode_pdf417.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tolvex {

namespace {

// Mode switches start at 900 because data codewords stay below it: a text pair reaches at most 30
// * 29 + 29 = 899, and a base 900 digit 899.
constexpr int latchToText = 900;
constexpr int latchToByte = 901;
constexpr int latchToNumeric = 902;
constexpr int shiftToByte = 913;
constexpr int latchToByteMultipleOf6 = 924;

// A run of this many digits or more always goes to numeric compaction.
constexpr std::size_t numericRunMinimum = 13;

bool isDigit(unsigned char b) { return b >= '0' && b <= '9'; }
// Each byte accepted here has a value in at least one text sub-mode; _encodeText relies on that
// when it falls through to the punctuation table.
bool isText(unsigned char b) { return b == '\t' || b == '\n' || b == '\r' || (b >= 32 && b <= 126); }
bool isUpper(unsigned char b) { return b >= 'A' && b <= 'Z'; }
bool isLower(unsigned char b) { return b >= 'a' && b <= 'z'; }

// Value of each byte in the mixed and the punctuation sub-mode, -1 where it has none.
struct TextTables {
    std::array<int, 128> mixed{};
    std::array<int, 128> punctuation{};

    constexpr TextTables() {
        // Zero is a real value ('0' in mixed, ';' in punctuation), so absence needs -1.
        for (auto& v : mixed) v = -1;
        for (auto& v : punctuation) v = -1;
        constexpr char mixedChars[] = "0123456789&\r\t,:#-.$/+%*=^";
        for (int i = 0; mixedChars[i] != '\0'; ++i) mixed[static_cast<unsigned char>(mixedChars[i])] = i;
        // The string fills values 0 to 24, and 25 is the latch to punctuation, so space is set
        // separately.
        mixed[' '] = 26;
        constexpr char punctuationChars[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
        for (int i = 0; punctuationChars[i] != '\0'; ++i)
            punctuation[static_cast<unsigned char>(punctuationChars[i])] = i;
    }
};
constexpr TextTables tables;

// The range test must come first, as the tables end at 127.
bool isMixed(unsigned char b) { return b < 128 && tables.mixed[b] >= 0; }
bool isPunctuation(unsigned char b) { return b < 128 && tables.punctuation[b] >= 0; }

// Plain char may be signed; without the cast, bytes from 0x80 up could turn negative.
unsigned char byteAt(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Length of the run of digits that begins at `i`, counted up to `limit`.
std::size_t digitRun(std::string_view bytes, std::size_t i, std::size_t limit = numericRunMinimum) {
    // The default limit answers "is the run long enough?" without scanning all of a long run.
    std::size_t n = 0;
    while (i + n < bytes.size() && n < limit && isDigit(byteAt(bytes, i + n))) ++n;
    return n;
}

// Text bytes from `start`, stopping at a digit run long enough for numeric compaction;
// counted up to `limit`.
std::size_t textCountFrom(std::string_view bytes, std::size_t start, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = start; i < bytes.size() && count < limit; ++i, ++count) {
        if (!isText(byteAt(bytes, i))) break;
        // Shorter digit runs count as text.
        if (isDigit(byteAt(bytes, i)) && digitRun(bytes, i) >= numericRunMinimum) break;
    }
    return count;
}

} // namespace

std::size_t BarcodePDF417::_determineConsecutiveTextCount(std::string_view bytes) {
    return textCountFrom(bytes, 0, bytes.size());
}

std::size_t BarcodePDF417::_determineConsecutiveBinaryCount(std::string_view bytes) {
    // A text run of six or more ends the byte run (a run of five is taken in).
    constexpr std::size_t textRunMinimum = 6;
    // Shorter text runs are absorbed: five letters between two bytes of 0x80 give a count of 7.
    // Digits stop the run only from numericRunMinimum on.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (digitRun(bytes, i) >= numericRunMinimum) return i;
        if (textCountFrom(bytes, i, textRunMinimum) >= textRunMinimum) return i;
    }
    return bytes.size();
}

// Turns text into values 0 to 29 and packs them in pairs. A latch changes subMode without
// advancing `i`, so the same byte is examined again in the new sub-mode; a shift writes its value
// at once and leaves subMode alone. Starting in upper, "Ab1" gives 0, 27, 1, 28, 1 and, with the
// filler 29, the codewords 27, 58, 59. The bytes must all satisfy isText.
BarcodePDF417::SubMode BarcodePDF417::_encodeText(std::string_view bytes, SubMode subMode,
                                                  std::vector<int>& codewords) {
    constexpr int latchOrShiftLower = 27;  // in upper: latch to lower; in lower: shift to upper
    constexpr int latchMixedOrUpper = 28;  // in upper and lower: latch to mixed; in mixed: to upper
    constexpr int shiftPunctuation = 29;   // also the latch from punctuation back to upper
    constexpr int latchPunctuation = 25;   // from mixed
    constexpr int space = 26;

    std::vector<int> values;
    values.reserve(bytes.size() * 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = byteAt(bytes, i);
        switch (subMode) {
        case SubMode::subUpper:
            if (isUpper(b) || b == ' ') {
                values.push_back(b == ' ' ? space : b - 'A');
                ++i;
            } else if (isLower(b)) {
                values.push_back(latchOrShiftLower);
                subMode = SubMode::subLower;
            } else if (isMixed(b)) {
                values.push_back(latchMixedOrUpper);
                subMode = SubMode::subMixed;
            } else {
                // Only bytes found solely in the punctuation table get here, so the lookup cannot
                // give -1.
                values.push_back(shiftPunctuation);
                values.push_back(tables.punctuation[b]);
                ++i;
            }
            break;
        case SubMode::subLower:
            if (isLower(b) || b == ' ') {
                values.push_back(b == ' ' ? space : b - 'a');
                ++i;
            } else if (isUpper(b)) {
                // In lower, 27 covers a single capital, and the following letters stay lower case.
                values.push_back(latchOrShiftLower);
                values.push_back(b - 'A');
                ++i;
            } else if (isMixed(b)) {
                values.push_back(latchMixedOrUpper);
                subMode = SubMode::subMixed;
            } else {
                values.push_back(shiftPunctuation);
                values.push_back(tables.punctuation[b]);
                ++i;
            }
            break;
        case SubMode::subMixed:
            // Tested first, so characters present in both tables, such as '$', cause no switch.
            if (isMixed(b)) {
                values.push_back(tables.mixed[b]);
                ++i;
            } else if (isUpper(b)) {
                values.push_back(latchMixedOrUpper);
                subMode = SubMode::subUpper;
            } else if (isLower(b)) {
                values.push_back(latchOrShiftLower);
                subMode = SubMode::subLower;
            } else if (i + 1 < bytes.size() && isPunctuation(byteAt(bytes, i + 1))) {
                values.push_back(latchPunctuation);
                subMode = SubMode::subPunct;
            } else {
                values.push_back(shiftPunctuation);
                values.push_back(tables.punctuation[b]);
                ++i;
            }
            break;
        case SubMode::subPunct:
            if (isPunctuation(b)) {
                values.push_back(tables.punctuation[b]);
                ++i;
            } else {
                // The only way out leads to upper, so a lower-case letter here costs 29 and then
                // 27.
                values.push_back(shiftPunctuation);
                subMode = SubMode::subUpper;
            }
            break;
        }
    }
    for (std::size_t v = 0; v < values.size(); v += 2) {
        const int second = v + 1 < values.size() ? values[v + 1] : shiftPunctuation;
        codewords.push_back(30 * values[v] + second);
    }
    return subMode;
}

// The leading 1 preserves leading zeros: "007" becomes 1007 and gives 1, 107, while "7" becomes
// 17. With it, 44 digits stay below 2 * 10^44, which still fits in 15 base 900 digits.
void BarcodePDF417::_encodeNumeric(std::string_view digits, std::vector<int>& codewords) {
    constexpr std::size_t groupSize = 44;
    for (std::size_t start = 0; start < digits.size(); start += groupSize) {
        // The group written after a leading 1, as decimal digits, turned into base 900 by
        // repeated division.
        const std::string_view group = digits.substr(start, groupSize);
        std::vector<int> decimal;
        decimal.reserve(group.size() + 1);
        decimal.push_back(1);
        for (char d : group) decimal.push_back(d - '0');

        std::vector<int> base900;
        std::size_t first = 0;
        // Each pass divides the whole number by 900 and yields one codeword, lowest first: 11234
        // leaves 434 with quotient 12, then 12 with quotient 0, hence the reversed insert.
        while (first < decimal.size()) {
            int remainder = 0;
            for (std::size_t i = first; i < decimal.size(); ++i) {
                const int current = remainder * 10 + decimal[i];
                // Still one decimal digit, since `current` is at most 899 * 10 + 9 = 8999.
                decimal[i] = current / 900;
                remainder = current % 900;
            }
            base900.push_back(remainder);
            while (first < decimal.size() && decimal[first] == 0) ++first;
        }
        codewords.insert(codewords.end(), base900.rbegin(), base900.rend());
    }
}

void BarcodePDF417::_encodeBinary(std::string_view bytes, EncodingMode mode, std::vector<int>& codewords) {
    // A single byte within text uses the shift, which needs no latch back to text afterwards.
    if (bytes.size() == 1 && mode == EncodingMode::encText) codewords.push_back(shiftToByte);
    else codewords.push_back(bytes.size() % 6 == 0 ? latchToByteMultipleOf6 : latchToByte);

    std::size_t i = 0;
    for (; i + 6 <= bytes.size(); i += 6) {
        std::uint64_t value = 0;
        // Six bytes are 48 bits, and 2^48 is below 900^5, so five codewords suffice. The bytes 00
        // 00 00 00 03 84 have the value 900 and become 0, 0, 0, 1, 0.
        for (std::size_t j = 0; j < 6; ++j) value = (value << 8) | byteAt(bytes, i + j);
        std::array<int, 5> group{};
        for (int g = 4; g >= 0; --g) {
            group[g] = static_cast<int>(value % 900);
            value /= 900;
        }
        codewords.insert(codewords.end(), group.begin(), group.end());
    }
    // Leftover bytes take one codeword each, so seven bytes become a latch, five codewords and one
    // more.
    for (; i < bytes.size(); ++i) codewords.push_back(byteAt(bytes, i));
}

// Splits the input greedily: at each position it tries digits, then text, then bytes, and hands
// the run to the matching encoder. `mode` and `subMode` carry over between runs and decide which
// latches are written. The result excludes the length descriptor and error correction, which the
// callers add to its size; empty input gives no codewords.
std::vector<int> BarcodePDF417::_highlevelEncode(std::string_view bytes) {
    std::vector<int> codewords;
    codewords.reserve(bytes.size() + 8);
    EncodingMode mode = EncodingMode::encText;
    SubMode subMode = SubMode::subUpper;

    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view rest = bytes.substr(pos);

        const std::size_t digits = digitRun(rest, 0, rest.size());
        // Digits that reach the end of the input go numeric at any length: "12" becomes 902, 112.
        if (digits >= numericRunMinimum || digits == rest.size()) {
            codewords.push_back(latchToNumeric);
            _encodeNumeric(rest.substr(0, digits), codewords);
            mode = EncodingMode::encNumeric;
            subMode = SubMode::subUpper;
            pos += digits;
            continue;
        }

        const std::size_t text = _determineConsecutiveTextCount(rest);
        // A shorter text run is accepted only at the very end; otherwise it joins the bytes, so
        // "AB" before a final 0x80 gives 901, 65, 66, 128.
        if (text >= 5 || text == rest.size()) {
            // Encoding begins in text mode, upper sub-mode, so leading text needs no latch.
            if (mode != EncodingMode::encText) {
                codewords.push_back(latchToText);
                subMode = SubMode::subUpper;
            }
            subMode = _encodeText(rest.substr(0, text), subMode, codewords);
            mode = EncodingMode::encText;
            pos += text;
            continue;
        }

        const std::size_t binary = std::max<std::size_t>(1, _determineConsecutiveBinaryCount(rest));
        // A single byte shifted out of text leaves both states untouched, so text after it
        // continues without a latch.
        if (!(binary == 1 && mode == EncodingMode::encText)) {
            mode = EncodingMode::encBinary;
            subMode = SubMode::subUpper;
        }
        _encodeBinary(rest.substr(0, binary), mode, codewords);
        pos += binary;
    }
    return codewords;
}

} // namespace tolvex
