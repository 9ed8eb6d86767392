// ASCII letter case and control characters. Command words, option words,
// the help keyword and the names typed for Einstein files fold only the
// letters A to Z (no locale): bytes of 0x80 and above and the punctuation
// beside the letters ('@' and '`', '[' and '{') stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace korlix {

// c with a to z made A to Z; every other byte unchanged.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True for the ASCII control characters, 0x00-0x1F and DEL (0x7F): bytes
// that move a terminal's cursor, clear its screen or hide a line.
constexpr bool ascii_is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Appends text with each ASCII control character shown as '?', for a path
// KORLIX found in a folder: bytes of 0x80 and above stay as they are, so a
// UTF-8 name shows as itself.
void append_without_controls(std::string& out, std::string_view text);

// True when the two texts are equal once folded.
bool equal_ignoring_case(std::string_view a, std::string_view b);
// The same for NUL-terminated texts, either of which may be null; null
// equals only null.
bool equal_ignoring_case(const char* a, const char* b);
// True when name ends in `ending`, the two folded (".DSK" ends "a.dsk").
bool ends_with_ignoring_case(std::string_view name, std::string_view ending);

}  // namespace korlix
