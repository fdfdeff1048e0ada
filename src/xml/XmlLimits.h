#pragma once
// The parser's own limits, shared by the session and its guards.

#include <cstddef>
#include <cstdint>

namespace xml_limits {

// This much of the input is fed before the attribute count starts: enough for the XML
// declaration, which tells libxml2 the encoding (a few kilobytes cannot hold too many
// attributes). Then that part is counted too, to start the count in step.
inline constexpr size_t kEncodingProbe = 4096;
// Deep documents must load (libxml2's default is 256 levels). A level costs about a
// hundred bytes in libxml2, here and in the store; this bound only stops absurd files.
// (libxml2's push parser does not check its own limit, so the session does.)
inline constexpr unsigned kMaxDepth = 1'000'000;
// Entity expansion guard: past this much delivered text, the text may not exceed
// kMaxAmplification times the bytes read.
inline constexpr uint64_t kAmplificationFloor = uint64_t(8) << 20;
inline constexpr uint64_t kMaxAmplification = 100;
// libxml2 checks a start tag for duplicate attributes pair by pair: 100,000 attributes
// on one element take 3 s, a million would take minutes. This many (under a second)
// are loaded, more are refused.
inline constexpr uint64_t kMaxAttributes = 50'000;
// The longest text (the character data between two tags, CDATA included) and the most
// bytes of one start tag's attributes (names and values) a parse delivers: the
// document keeps each in 32-bit lengths (a text item's label is shorter than
// 2^32 - 1 bytes, an element's properties share one block), so a longer one is refused
// with its line rather than failing later for want of memory.
inline constexpr uint64_t kMaxBlock = UINT32_MAX - 1;

} // namespace xml_limits
