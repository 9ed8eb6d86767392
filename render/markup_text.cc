#include "render/markup_text.h"

#include <span>

#include "dosdir/name_key.h"
#include "render/json_text.h"

namespace korlix {

void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
}

void append_shown_bytes(std::string& out, std::string_view bytes) {
  std::string shown;
  utf8_shown(bytes, shown);
  // XML 1.0 allows no control character but tab and the line ends, and a
  // path shows none in text either.
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  append_escaped(out, shown);
}

std::string entry_name_shown(const RecordName& name) {
  const std::span<const std::uint8_t> bytes(name);
  std::string shown = field_shown(bytes.subspan(NAME_KEY_NAME, NAME_KEY_NAME_BYTES));
  const std::string extension = field_shown(bytes.subspan(NAME_KEY_EXTENSION, NAME_KEY_EXTENSION_BYTES));
  if (!extension.empty()) shown += '.' + extension;
  return shown;
}

}  // namespace korlix
