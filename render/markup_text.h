// Text from a disc or a path on its way into an SVG picture or an HTML
// page: never markup. Every string of the document is valid UTF-8 and
// holds no control character, and `&`, `<`, `>`, `"` and `'` are written
// as references, so that no name, path or message can open an element or
// an attribute, in a text node or in an attribute value alike.
#pragma once

#include <string>
#include <string_view>

#include "base/records.h"

namespace korlix {

// Appends text, which is valid UTF-8 with no control character, escaped.
void append_escaped(std::string& out, std::string_view text);

// Appends bytes as -json shows them (U+FFFD for each byte that starts no
// valid UTF-8 sequence), each control character then as '?', escaped.
void append_shown_bytes(std::string& out, std::string_view bytes);

// Appends an entry's name as -json's name and ext show it (bit 7 cleared,
// '?' outside 0x20-0x7E, padding dropped), joined by '.' ("STARS.BAS";
// "README" when the extension is blank), escaped.
void append_entry_name(std::string& out, const RecordName& name);

}  // namespace korlix
