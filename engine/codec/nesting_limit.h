#pragma once
// How deeply lists, maps, arrays and objects may nest in anything the program decodes from
// outside: the engine's messages, and every JSON text read from a file, the print service or
// the cloud. Deeper input is refused as malformed, so that nothing that walks a decoded value
// recursively (copying, printing, comparing) can run out of stack.
namespace engine {
inline constexpr int kMaxNestingDepth = 256;
} // namespace engine
