// Einstein file names in their fixed 12-byte form: a drive or user byte,
// eight name bytes and three extension bytes, space padded. The same form
// holds wildcard patterns ('?' matches any character).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_reader.h"

namespace korlix {

inline constexpr std::int32_t NAME_KEY_BYTES = 12;
inline constexpr std::int32_t NAME_KEY_DRIVE = 0;      // drive (parsed) or user byte (entry)
inline constexpr std::int32_t NAME_KEY_NAME = 1;       // bytes 1-8
inline constexpr std::int32_t NAME_KEY_NAME_BYTES = 8;
inline constexpr std::int32_t NAME_KEY_EXTENSION = 9;  // bytes 9-11; bit 7 of 9 = read-only
inline constexpr std::int32_t NAME_KEY_EXTENSION_BYTES = 3;

// Bit 7 of a name byte is an attribute (read-only in the first extension
// byte, system in the second), never part of the name: names are compared,
// linked and made into PC names on the low 7 bits.
inline constexpr std::uint8_t NAME_CHARACTER_BITS = 0x7F;
inline constexpr std::uint8_t NAME_ATTRIBUTE_BIT = 0x80;

using NameKey = std::array<std::uint8_t, NAME_KEY_BYTES>;
using NameKeyView = std::span<const std::uint8_t, NAME_KEY_BYTES>;

// Parses a file specification such as "*.com" or "1:vestralo.com"; null or
// empty text gives a pattern of all '?' after the drive byte.
void name_parse(const char* text, NameKey& key);
// As name_parse, on the last component of a PC path ('/' or '\').
void name_parse_path(const char* path, NameKey& key);
// True when all 12 positions match on their low 7 bits, '?' on either side
// matching anything. Symmetric.
bool name_match(NameKeyView pattern, NameKeyView key);
// The pattern of '?' in all 12 places, drive or user byte included, which
// every name matches.
NameKey name_pattern_every();
// True when pattern is '?' in all 12 places (bit 7 aside), so that
// name_match finds every key to match: a listing of every file need not
// ask for each.
bool name_matches_every(NameKeyView pattern);
// The key's 12 bytes as two overlapping little-endian words, bytes 0-7 and
// 4-11, each byte on its low 7 bits: what name_equal compares, eight bytes
// to a comparison.
struct NameWords {
  std::uint64_t low;
  std::uint64_t high;
};
inline constexpr std::uint64_t NAME_WORD_CHARACTER_BITS = 0x7F7F7F7F7F7F7F7Full;
inline constexpr std::size_t NAME_HIGH_WORD = NAME_KEY_BYTES - 8;
inline NameWords name_words(NameKeyView key) {
  return {read_le64(key, 0) & NAME_WORD_CHARACTER_BITS, read_le64(key, NAME_HIGH_WORD) & NAME_WORD_CHARACTER_BITS};
}
// True when the two keys are the same name: all 12 bytes equal on their low
// 7 bits. No byte is a wildcard: this compares names found on discs. Inline,
// since linking a directory compares a name at every entry.
inline bool name_equal(NameKeyView a, NameKeyView b) {
  const NameWords first = name_words(a);
  const NameWords second = name_words(b);
  return first.low == second.low && first.high == second.high;
}
// The attribute bits of a name: read-only (bit 7 of the first extension
// byte) and system (of the second).
bool name_read_only(NameKeyView key);
bool name_system(NameKeyView key);
// Appends the name as listings show it: "0: VESTRALO.COM" (drive '0'-'3'),
// else " VESTRALO.COM", "*VESTRALO.COM" when read-only. Control characters
// of the name and extension are shown as '?'.
void name_append_shown(std::string& text, NameKeyView entry);

// Why a PC file name gives no Einstein name, the first reason that applies.
enum class PcNameRefusal : std::int32_t {
  None,           // it gives one
  Character,      // a printable character no Einstein name holds (`refused`)
  Byte,           // a byte outside printable ASCII (`refused`)
  EmptyName,      // nothing before the last '.'
  LongName,       // more than 8 characters before it
  LongExtension,  // more than 3 after it
};
struct PcNameFit {
  PcNameRefusal refusal = PcNameRefusal::None;
  char refused = 0;  // the first refused character or byte
};

// The Einstein name of user 0 that the PC file name `pc_name` gives, into
// `key` when it gives one: the part before the last '.' the name (1 to 8
// characters), the part after it the extension (0 to 3), each upper-cased,
// of A-Z, 0-9 and !#$%&'()-@^_`{}~. A name that does not fit is refused,
// never cut. A printable character is refused before a byte that is not.
PcNameFit name_from_pc_name(std::string_view pc_name, NameKey& key);

}  // namespace korlix
