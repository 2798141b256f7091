/*
 * Splits the bytes sent to a device into a list of items: framed parameter commands, a few exactly
 * recognised ESC/POS requests, and print data for the rest. The parser walks one cursor over the
 * buffer; each round either finds the command prefix and reads a verb with its arguments or key
 * fields, or takes the run up to the next prefix as one item. Items keep the order of the bytes.
 * The first fault ends the parse with a reply code, and the items read before it are dropped.
 */
#include "command_language.h"

#include "zuno_sim/codes.h"

#include <algorithm>
#include <array>

namespace zuno_sim::command {
namespace {

constexpr std::array<std::uint8_t, 7> kPrefix = {0x1b, 0x1c, '&', ' ', 'V', '1', ' '};
constexpr std::array<std::uint8_t, 3> kEscPosName = {0x1d, 0x49, 0x43};
constexpr std::array<std::uint8_t, 3> kEscPosVersion = {0x1d, 0x49, 0x41};
constexpr std::array<std::uint8_t, 9> kNvGraphicsList = {0x1d, 0x28, 0x4c, 0x04, 0x00, 0x30, 0x40, 0x4b, 0x43};
constexpr std::array<std::uint8_t, 10> kNvGraphicsDeleteAll = {0x1d, 0x28, 0x4c, 0x05, 0x00, 0x30, 0x41, 0x43, 0x4c, 0x52};
constexpr std::array<std::uint8_t, 7> kNvGraphicsDelete = {0x1d, 0x28, 0x4c, 0x04, 0x00, 0x30, 0x42};  // then kc1 kc2

// Needs pos <= data.size(); the unsigned subtraction would otherwise wrap and let the comparison
// read past the end.
bool prefixAt(const Bytes& data, std::size_t pos) {
  return data.size() - pos >= kPrefix.size() && std::equal(kPrefix.begin(), kPrefix.end(), data.begin() + pos);
}

// Without a further prefix the result is data.size(), so the run extends to the end of the buffer.
std::size_t nextPrefix(const Bytes& data, std::size_t from) {
  for (std::size_t pos = from; pos < data.size(); ++pos)
    if (prefixAt(data, pos)) return pos;
  return data.size();
}

// Refers to the buffer without copying it. The take functions advance only on a match, so a caller
// can try one form and then another.
struct Cursor {
  const Bytes& data;
  std::size_t pos;
  bool done() const { return pos >= data.size(); }
  bool take(std::uint8_t byte) {
    if (done() || data[pos] != byte) return false;
    ++pos;
    return true;
  }
  bool takeCrLf() {
    if (data.size() - pos < 2 || data[pos] != 0x0d || data[pos + 1] != 0x0a) return false;
    pos += 2;
    return true;
  }
};

// `"text"` at the cursor.
bool takeQuoted(Cursor& c, std::string& out) {
  // There is no escape for a quote: the next one ends the text, while other bytes, CR LF included,
  // belong to it. After a failure the cursor may already stand past the opening quote.
  if (!c.take('"')) return false;
  const auto end = std::find(c.data.begin() + static_cast<std::ptrdiff_t>(c.pos), c.data.end(), '"');
  if (end == c.data.end()) return false;
  out.assign(c.data.begin() + static_cast<std::ptrdiff_t>(c.pos), end);
  c.pos = static_cast<std::size_t>(end - c.data.begin()) + 1;
  return true;
}

// ` "a" "b"` ... CR LF, with between minArgs and maxArgs arguments.
bool takeArgs(Cursor& c, std::size_t minArgs, std::size_t maxArgs, std::vector<std::string>& args) {
  while (!c.takeCrLf()) {
    // Once maxArgs are read only CR LF may follow, so getval "a" "b" fails at the second blank.
    if (args.size() == maxArgs || !c.take(' ')) return false;
    std::string arg;
    if (!takeQuoted(c, arg)) return false;
    args.push_back(std::move(arg));
  }
  return args.size() >= minArgs;
}

}  // namespace

std::variant<std::vector<Item>, int> parse(const Bytes& data) {
  std::vector<Item> items;
  Cursor c{data, 0};
  // Set while the previous item was a setkey: with length byte 2 and three bytes sent, the third
  // byte is reported as a length fault, not taken as print data.
  bool afterSetKey = false;
  while (!c.done()) {
    if (!prefixAt(data, c.pos)) {
      // A key write carries exactly its declared bytes; anything else after it is a length fault.
      if (afterSetKey) return code::lengthError;
      const std::size_t end = nextPrefix(data, c.pos);
      Item item;
      item.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(c.pos), data.begin() + static_cast<std::ptrdiff_t>(end));
      // The four-iterator comparison also compares lengths, so a request counts only when it fills
      // the whole run; 1d 49 43 0a is print data.
      if (std::equal(item.bytes.begin(), item.bytes.end(), kEscPosName.begin(), kEscPosName.end()))
        item.verb = Verb::EscPosName;
      else if (std::equal(item.bytes.begin(), item.bytes.end(), kEscPosVersion.begin(), kEscPosVersion.end()))
        item.verb = Verb::EscPosVersion;
      else if (std::equal(item.bytes.begin(), item.bytes.end(), kNvGraphicsList.begin(), kNvGraphicsList.end()))
        item.verb = Verb::NvGraphicsList;
      else if (std::equal(item.bytes.begin(), item.bytes.end(), kNvGraphicsDeleteAll.begin(), kNvGraphicsDeleteAll.end()))
        item.verb = Verb::NvGraphicsDeleteAll;
      else if (item.bytes.size() == kNvGraphicsDelete.size() + 2 &&
               std::equal(kNvGraphicsDelete.begin(), kNvGraphicsDelete.end(), item.bytes.begin()))
        item.verb = Verb::NvGraphicsDelete;
      else
        item.verb = Verb::Data;
      items.push_back(std::move(item));
      c.pos = end;
      continue;
    }
    afterSetKey = false;
    c.pos += kPrefix.size();
    std::size_t wordEnd = c.pos;
    while (wordEnd < data.size() && data[wordEnd] != ' ' && data[wordEnd] != 0x0d) ++wordEnd;
    const std::string verb(data.begin() + static_cast<std::ptrdiff_t>(c.pos), data.begin() + static_cast<std::ptrdiff_t>(wordEnd));
    // The cursor stays on the delimiter, because takeArgs expects the blank and getkey and setkey
    // expect CR LF directly after the verb.
    c.pos = wordEnd;
    Item item;
    if (verb == "getval" || verb == "setval" || verb == "do") {
      item.verb = verb == "getval" ? Verb::GetVal : verb == "setval" ? Verb::SetVal : Verb::Do;
      const std::size_t count = item.verb == Verb::SetVal ? 2 : 1;
      if (!takeArgs(c, count, item.verb == Verb::Do ? 3 : count, item.args)) return code::commandMalformed;
    } else if (verb == "getkey" || verb == "setkey") {
      item.verb = verb == "getkey" ? Verb::GetKey : Verb::SetKey;
      if (!c.takeCrLf() || data.size() - c.pos < 4) return code::commandMalformed;
      item.level = data[c.pos];
      // Least significant byte first: 2c 01 gives 0x012c, key 300.
      item.keyId = data[c.pos + 1] | (data[c.pos + 2] << 8);
      item.length = data[c.pos + 3];
      c.pos += 4;
      if (item.verb == Verb::SetKey) {
        const auto length = static_cast<std::size_t>(item.length);
        if (data.size() - c.pos < length) return code::lengthError;
        // The value is taken by count and not searched, so it may contain the prefix bytes without
        // starting a new command.
        item.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(c.pos),
                          data.begin() + static_cast<std::ptrdiff_t>(c.pos + length));
        c.pos += length;
        afterSetKey = true;
      }
    } else {
      return code::unknownVerb;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace zuno_sim::command
