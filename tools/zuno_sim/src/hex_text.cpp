/*
 * Converts device bytes to hexadecimal text and back. The parser takes looser input than the
 * formatter writes: "A  1B" is read as the bytes 0a 1b and formatted as "0a 1b".
 */
#include "hex_text.h"

namespace zuno_sim::hex {
namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<Bytes> parse(std::string_view text) {
  // Text that is empty or all white space gives an empty list of bytes, which differs from the
  // none of malformed text.
  Bytes bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isSpace(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !isSpace(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    if (token.size() > 2) return std::nullopt;
    // With two digits at most the value fits a byte: "1B" gives 1 * 16 + 11 = 27.
    int value = 0;
    for (char c : token) {
      const int digit = digitValue(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    i = end;
  }
  return bytes;
}

std::string format(const Bytes& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0f];
  }
  return text;
}

Bytes fromText(std::string_view text) { return Bytes(text.begin(), text.end()); }


}  // namespace zuno_sim::hex
