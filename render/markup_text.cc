#include "render/markup_text.h"

#include <span>

#include "base/ascii.h"
#include "dosdir/name_key.h"
#include "render/json_text.h"

namespace korlix {

namespace {

constexpr std::string_view MARKUP_CHARACTERS = "&<>\"'";

void append_reference(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += "&#39;"; break;
  }
}

}  // namespace

// A page of a large archive escapes some hundred thousand names and
// paths, nearly all without a character to escape: each run between two
// such characters is appended whole.
void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t at = text.find_first_of(MARKUP_CHARACTERS); at != std::string_view::npos;
       at = text.find_first_of(MARKUP_CHARACTERS)) {
    out.append(text.substr(0, at));
    append_reference(out, text[at]);
    text.remove_prefix(at + 1);
  }
  out.append(text);
}

void append_shown_bytes(std::string& out, std::string_view bytes) {
  std::string shown;
  utf8_shown(bytes, shown);
  // XML 1.0 allows no control character but tab and the line ends, and a
  // path shows none in text either.
  for (char& c : shown) {
    if (ascii_is_control(c)) c = '?';
  }
  append_escaped(out, shown);
}

void append_entry_name(std::string& out, const RecordName& name) {
  const std::span<const std::uint8_t> bytes(name);
  append_escaped(out, field_shown(bytes.subspan(NAME_KEY_NAME, NAME_KEY_NAME_BYTES)));
  const std::string extension = field_shown(bytes.subspan(NAME_KEY_EXTENSION, NAME_KEY_EXTENSION_BYTES));
  if (extension.empty()) return;
  out += '.';
  append_escaped(out, extension);
}

}  // namespace korlix
