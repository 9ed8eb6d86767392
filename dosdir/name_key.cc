#include "dosdir/name_key.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/ascii.h"
#include "base/settings.h"

namespace korlix {
namespace {

constexpr std::uint8_t WILDCARD = '?';
constexpr std::uint8_t PAD = ' ';
constexpr char SHOWN_FOR_CONTROL = '?';  // shown for a control character
// Characters an Einstein name may hold besides A-Z and 0-9.
constexpr std::string_view NAME_MARKS = "!#$%&'()-@^_`{}~";

// The shown form "D: *NAMEXXXX.EXT": drive, ':', read-only mark, name, '.',
// extension; without its drive and ':' unless the drive is '0' to '3'.
constexpr std::size_t DISPLAY_BYTES = 15;
constexpr std::size_t DISPLAY_DRIVE = 0;
constexpr std::size_t DISPLAY_READ_ONLY = 2;
constexpr std::size_t DISPLAY_NAME = 3;
constexpr std::size_t DISPLAY_EXTENSION = 12;
constexpr char DISPLAY_TEMPLATE[DISPLAY_BYTES + 1] = "?: ????????.???";

// A name comes from the disc and goes to the user's terminal, where a
// control character (C0, DEL or C1) could move the cursor, clear the screen
// or hide a line. Such a byte is shown as '?'. A disc's names are not
// UTF-8, so the C1 bytes are shown so too.
char shown_on_terminal(std::uint8_t byte) {
  const bool control = ascii_is_control(static_cast<char>(byte)) || (byte >= 0x80 && byte <= 0x9F);
  return control ? SHOWN_FOR_CONTROL : static_cast<char>(byte);
}

// Takes up to `width` characters of text into key[first...], stopping at
// the terminator or (when stop_at_dot) at a '.'. A '*' fills the rest of
// the field with '?' and ends it. Returns where taking stopped.
const char* take_field(const char* text, NameKey& key, std::int32_t first, std::int32_t width,
                       bool stop_at_dot) {
  std::int32_t stored = 0;
  while (stored < width && *text != '\0' && !(stop_at_dot && *text == '.')) {
    if (*text == '*') {
      for (; stored < width; ++stored) key[first + stored] = WILDCARD;
      return text + 1;
    }
    key[first + stored] = static_cast<std::uint8_t>(ascii_upper(*text));
    ++stored;
    ++text;
  }
  return text;
}


bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || NAME_MARKS.find(c) != std::string_view::npos;
}

bool is_printable_ascii(char c) { return c >= ' ' && c <= '~'; }

// Puts `part`, upper-cased, at `offset` of the key, space padded to
// `width`; its characters were checked.
void put_name_part(std::string_view part, NameKey& key, std::int32_t offset, std::int32_t width) {
  for (std::int32_t place = 0; place < width; ++place) {
    const char c = static_cast<std::size_t>(place) < part.size() ? part[static_cast<std::size_t>(place)] : ' ';
    key[static_cast<std::size_t>(offset + place)] = static_cast<std::uint8_t>(ascii_upper(c));
  }
}

// The first byte of `text` that no Einstein name may hold, of those for
// which `kind` is true; npos when there is none.
template <class Kind>
std::size_t first_refused(std::string_view text, Kind kind) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (kind(c) && !is_name_character(ascii_upper(c))) return at;
  }
  return std::string_view::npos;
}

}  // namespace

void name_parse(const char* text, NameKey& key) {
  key.fill(PAD);
  const char* rest = text;
  if (text != nullptr && text[0] != '\0' && text[1] == ':') {
    // The drive is kept exactly as typed: "a:x" names drive 'a', not 'A'.
    key[NAME_KEY_DRIVE] = static_cast<std::uint8_t>(text[0]);
    rest = text + 2;
  } else {
    key[NAME_KEY_DRIVE] = static_cast<std::uint8_t>(DEFAULT_DRIVE[0]);
  }
  if (rest == nullptr || *rest == '\0') {
    for (std::int32_t i = NAME_KEY_NAME; i < NAME_KEY_BYTES; ++i) key[i] = WILDCARD;
    return;
  }
  rest = take_field(rest, key, NAME_KEY_NAME, NAME_KEY_NAME_BYTES, true);
  // Over-long names and whatever follows a '*' are dropped up to the '.'.
  while (*rest != '\0' && *rest != '.') ++rest;
  if (*rest == '.') {
    // In the extension a further '.' is an ordinary character ("a.b.d").
    take_field(rest + 1, key, NAME_KEY_EXTENSION, NAME_KEY_EXTENSION_BYTES, false);
  }
}

void name_parse_path(const char* path, NameKey& key) {
  if (path == nullptr) {
    name_parse(nullptr, key);
    return;
  }
  std::string_view whole(path);
  std::size_t separator = whole.find_last_of("\\/");
  name_parse(separator == std::string_view::npos ? path : path + separator + 1, key);
}

bool name_match(NameKeyView pattern, NameKeyView key) {
  for (std::int32_t i = 0; i < NAME_KEY_BYTES; ++i) {
    // Bit 7 holds attributes (read-only and the like), never part of a name.
    std::uint8_t wanted = pattern[i] & NAME_CHARACTER_BITS;
    std::uint8_t found = key[i] & NAME_CHARACTER_BITS;
    if (wanted != WILDCARD && found != WILDCARD && wanted != found) return false;
  }
  return true;
}

NameKey name_pattern_every() {
  NameKey pattern;
  pattern.fill(WILDCARD);
  return pattern;
}

bool name_matches_every(NameKeyView pattern) {
  return std::all_of(pattern.begin(), pattern.end(),
                     [](std::uint8_t byte) { return (byte & NAME_CHARACTER_BITS) == WILDCARD; });
}

bool name_read_only(NameKeyView key) { return (key[NAME_KEY_EXTENSION] & NAME_ATTRIBUTE_BIT) != 0; }

bool name_system(NameKeyView key) { return (key[NAME_KEY_EXTENSION + 1] & NAME_ATTRIBUTE_BIT) != 0; }

void name_append_shown(std::string& text, NameKeyView entry) {
  std::array<char, DISPLAY_BYTES> shown{};
  std::copy_n(DISPLAY_TEMPLATE, DISPLAY_BYTES, shown.begin());
  shown[DISPLAY_DRIVE] = static_cast<char>(entry[NAME_KEY_DRIVE]);
  for (std::int32_t i = 0; i < NAME_KEY_NAME_BYTES; ++i) {
    shown[DISPLAY_NAME + i] = shown_on_terminal(entry[NAME_KEY_NAME + i]);
  }
  for (std::int32_t i = 0; i < NAME_KEY_EXTENSION_BYTES; ++i) {
    shown[DISPLAY_EXTENSION + i] =
        shown_on_terminal(static_cast<std::uint8_t>(entry[NAME_KEY_EXTENSION + i] & NAME_CHARACTER_BITS));
  }
  shown[DISPLAY_READ_ONLY] = name_read_only(entry) ? '*' : ' ';
  // Drives '0' to '3' show with their "D:" prefix; a directory entry's user
  // byte (normally 0) is left out.
  std::uint8_t drive = entry[NAME_KEY_DRIVE];
  const std::size_t first = drive >= '0' && drive <= '3' ? DISPLAY_DRIVE : DISPLAY_READ_ONLY;
  text.append(shown.data() + first, DISPLAY_BYTES - first);
}

PcNameFit name_from_pc_name(std::string_view pc_name, NameKey& key) {
  const std::size_t dot = pc_name.rfind('.');
  const std::string_view name = pc_name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : pc_name.substr(dot + 1);
  for (const std::string_view part : {name, extension}) {
    const std::size_t at = first_refused(part, is_printable_ascii);
    if (at != std::string_view::npos) return {PcNameRefusal::Character, part[at]};
  }
  for (const std::string_view part : {name, extension}) {
    const std::size_t at = first_refused(part, [](char c) { return !is_printable_ascii(c); });
    if (at != std::string_view::npos) return {PcNameRefusal::Byte, part[at]};
  }
  if (name.empty()) return {PcNameRefusal::EmptyName};
  if (name.size() > static_cast<std::size_t>(NAME_KEY_NAME_BYTES)) return {PcNameRefusal::LongName};
  if (extension.size() > static_cast<std::size_t>(NAME_KEY_EXTENSION_BYTES)) return {PcNameRefusal::LongExtension};
  key.fill(PAD);
  key[NAME_KEY_DRIVE] = 0;
  put_name_part(name, key, NAME_KEY_NAME, NAME_KEY_NAME_BYTES);
  put_name_part(extension, key, NAME_KEY_EXTENSION, NAME_KEY_EXTENSION_BYTES);
  return {};
}

}  // namespace korlix
