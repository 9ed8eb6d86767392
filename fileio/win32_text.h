// Windows only: paths pass through KORLIX as UTF-8 and reach the system's
// wide (UTF-16) calls through these two conversions.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace korlix {

// The UTF-16 form of UTF-8 text; a byte that is not UTF-8 becomes U+FFFD.
inline std::wstring utf8_to_wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
inline std::string wide_to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
  }
  return narrow;
}

}  // namespace korlix
