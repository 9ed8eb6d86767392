// UTF-8 and UTF-16 text on Windows. The system's W functions take UTF-16;
// the rest of KORLIX keeps every text (command-line words, paths, messages)
// in UTF-8, as on POSIX systems, so a text is converted only where it meets
// the system: the entry point, the platform layer and the console window.
// Windows only (win32_text.cc is built for Windows alone).
#pragma once

#include <string>
#include <string_view>

namespace korlix {

// The UTF-16 form of UTF-8 text. Empty when text is empty or is not valid
// UTF-8 (a stray byte, an overlong form, an encoded surrogate): no valid
// text converts to nothing, so an empty result is the failure, and a path
// that is not valid UTF-8 names no file.
std::wstring utf8_to_wide(std::string_view text);

// The UTF-8 form of UTF-16 text; empty for empty text. An unpaired
// surrogate, which a Windows file name may hold, becomes U+FFFD (so such a
// name cannot be reached through the UTF-8 text); nothing else is lost.
std::string wide_to_utf8(std::wstring_view text);

}  // namespace korlix
