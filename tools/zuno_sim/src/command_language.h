// The device side of the printer parameter command language.
//
// A command is ESC FS "& V1 " followed by a verb:
//   getval "name" CR LF                 setval "name" "value" CR LF
//   do "action" ["arg" ["arg"]] CR LF
//   getkey CR LF level id-low id-high length
//   setkey CR LF level id-low id-high length value-bytes (exactly `length` of them)
// Bytes outside commands are print data, except the ESC/POS requests GS I C (name), GS I A
// (firmware version) and the NV graphics functions GS ( L 64 (key-code list: 04 00 30 40 4B 43),
// 65 (delete all: 05 00 30 41 43 4C 52) and 66 (delete one: 04 00 30 42 kc1 kc2), each on its own.
#pragma once

#include "zuno_sim/device.h"

#include <string>
#include <variant>
#include <vector>

namespace zuno_sim::command {

enum class Verb {
  GetVal, SetVal, Do, GetKey, SetKey, EscPosName, EscPosVersion, NvGraphicsList, NvGraphicsDeleteAll, NvGraphicsDelete, Data
};

struct Item {
  Verb verb = Verb::Data;
  std::vector<std::string> args;   // quoted arguments (getval, setval, do)
  int level = 0;                   // key commands
  int keyId = 0;
  int length = 0;
  Bytes bytes;                     // setkey value, the print data, or an NV graphics request
};

// The items of one data text, in order, or the refusal code of the first malformed command
// (code::commandMalformed, code::unknownVerb, code::lengthError).
std::variant<std::vector<Item>, int> parse(const Bytes& data);

}  // namespace zuno_sim::command
