// ASCII letter case. Command words, option words, the help keyword and the
// names typed for Einstein files fold only the letters A to Z (no locale):
// bytes of 0x80 and above and the punctuation beside the letters ('@' and
// '`', '[' and '{') stay as they are.
#pragma once

#include <string_view>

namespace korlix {

// c with a to z made A to Z; every other byte unchanged.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the two texts are equal once folded.
bool equal_ignoring_case(std::string_view a, std::string_view b);
// The same for NUL-terminated texts, either of which may be null; null
// equals only null.
bool equal_ignoring_case(const char* a, const char* b);

}  // namespace korlix
