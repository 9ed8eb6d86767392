/*
 * Turns raw bytes into text that a JSON string can hold: UTF-8 with replacements, hexadecimal, or
 * masked ASCII. The UTF-8 walk repeatedly measures the sequence at the front of what is left, then
 * copies it or replaces one byte. A false result tells the caller that the text has lost bytes,
 * which the hexadecimal form still gives exactly.
 */
#include "render/json_text.h"

#include "dosdir/name_key.h"

namespace korlix {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid sequence at the start of bytes, or 0. The
// second byte's range rules out overlong forms, surrogates and code points
// past U+10FFFF, as Unicode's table of well-formed sequences gives them.
std::size_t valid_sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
  // Reads the first byte unchecked, so bytes must not be empty; the loop in utf8_shown ensures
  // that.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before byte(1) is read: a lead byte can be the last one left.
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t at = 2; at < length; ++at) {
    if (!is_continuation(byte(at))) return 0;
  }
  return length;
}

}  // namespace

bool utf8_shown(std::string_view bytes, std::string& shown) {
  shown.clear();
  shown.reserve(bytes.size());
  bool valid = true;
  while (!bytes.empty()) {
    const std::size_t length = valid_sequence_length(bytes);
    if (length == 0) {
      shown += REPLACEMENT;
      valid = false;
      // Drops one byte, not the length the lead promised, so a valid character after a cut
      // sequence survives: E2 82 41 gives two U+FFFD, then "A".
      bytes.remove_prefix(1);
    } else {
      shown.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return valid;
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) append_hex_byte(text, byte);
  return text;
}

std::string hex_of(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) append_hex_byte(text, static_cast<std::uint8_t>(byte));
  return text;
}

std::string field_shown(std::span<const std::uint8_t> field) {
  std::string text;
  text.reserve(field.size());
  for (const std::uint8_t byte : field) {
    // Masked before the range test, so 0xC1 shows as "A", not "?".
    const auto character = static_cast<std::uint8_t>(byte & NAME_CHARACTER_BITS);
    text += character >= 0x20 && character <= 0x7E ? static_cast<char>(character) : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace korlix
