// The pieces of text a JSON renderer makes from bytes that came from a disc
// or the command line: every string of the JSON line must be valid UTF-8,
// and a name or path must still say exactly which bytes it had.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korlix {

// The bytes as UTF-8: a valid sequence is copied, and each byte that
// starts no valid sequence (a stray continuation byte, a cut sequence, an
// overlong form, a surrogate, a code point past U+10FFFF) becomes U+FFFD.
// Returns true when every byte was valid, so the text is the bytes.
bool utf8_shown(std::string_view bytes, std::string& shown);

// Appends `byte` in lower-case hexadecimal, two digits.
inline void append_hex_byte(std::string& text, std::uint8_t byte) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  text += DIGITS[byte >> 4];
  text += DIGITS[byte & 0x0F];
}

// The bytes in lower-case hexadecimal, two digits each.
std::string hex_of(std::span<const std::uint8_t> bytes);
std::string hex_of(std::string_view bytes);

// A name or extension field of a directory entry as plain ASCII: bit 7 of
// every byte cleared (the attribute bits are told apart), each byte then
// outside 0x20-0x7E shown as '?', and the padding spaces at its end dropped.
std::string field_shown(std::span<const std::uint8_t> field);

}  // namespace korlix
