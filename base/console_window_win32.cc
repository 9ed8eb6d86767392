// The console window on Windows, written through WriteConsoleW.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/console_window.h"
#include "base/win32_text.h"

namespace korlix {
namespace {

// At most this many characters go to one WriteConsoleW call: older consoles
// refuse a single write much longer than that.
constexpr std::size_t WINDOW_WRITE_CHARACTERS = 8192;
constexpr std::uint8_t FIRST_NON_ASCII = 0x80;

HANDLE output_handle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// One character per byte: ASCII as itself, a byte of 0x80 and above as '?'.
// (Control characters of a name are already '?' when it is printed.)
std::wstring characters_of_bytes(std::string_view bytes) {
  std::wstring shown(bytes.size(), L'?');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < FIRST_NON_ASCII) shown[i] = static_cast<wchar_t>(byte);
  }
  return shown;
}

}  // namespace

// GetConsoleMode succeeds exactly for a console: a file, a pipe or the NUL
// device has no console mode.
bool console_window_present() {
  DWORD mode = 0;
  return GetConsoleMode(output_handle(), &mode) != 0;
}

bool console_window_write(std::string_view text, ConsoleText kind) {
  std::wstring shown;
  if (kind == ConsoleText::Composed) shown = utf8_to_wide(text);
  if (shown.empty()) shown = characters_of_bytes(text);
  std::wstring_view rest(shown);
  while (!rest.empty()) {
    const auto count = static_cast<DWORD>(std::min(rest.size(), WINDOW_WRITE_CHARACTERS));
    DWORD written = 0;
    if (WriteConsoleW(output_handle(), rest.data(), count, &written, nullptr) == 0 || written == 0) return false;
    rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
  }
  return true;
}

}  // namespace korlix
