// Where GET and DELGET write: PC file names made from directory entries,
// the destination word, and one path per file in a run.
#include "destination/pc_path.h"

#include <algorithm>
#include <cstdint>

#include "dosdir/name_key.h"
#include "fileio/file_stream.h"
#include "fileio/platform.h"

namespace korlix {
namespace {

constexpr std::uint8_t NAME_PAD = 0x20;  // name fields are padded with spaces
constexpr char BLANK_NAME = '_';         // stands for a name field with no characters
constexpr char LEADING_DOT = '_';        // stands for a '.' that would begin the name

// Appends one field of an entry's name (the name or the extension bytes) as
// PC text. The field ends at its first plain space; a space carrying an
// attribute bit (0xA0) does not end it. Bit 7 holds attributes, not letters,
// so it is cleared. The bytes come from the disc, so every character that
// could leave the destination folder or name a device path becomes '_'.
void append_name_field(std::string& out, const DirEntry& entry, std::int32_t first, std::int32_t count) {
  for (std::int32_t i = first; i < first + count; ++i) {
    const std::uint8_t byte = entry.bytes[static_cast<std::size_t>(i)];
    if (byte == NAME_PAD) break;
    const char c = static_cast<char>(byte & NAME_CHARACTER_BITS);
    out += platform_is_unsafe_name_char(c) ? '_' : c;
  }
}

// A separator at the end of a destination word: either kind is dropped on
// every platform, but only the platform's own kinds make the word a folder.
bool ends_in_any_separator(const std::string& word) {
  return !word.empty() && (word.back() == '/' || word.back() == '\\');
}

// True for a path such as "A:" on Windows: the current folder of a drive.
bool ends_in_drive_designator(const std::string& path) {
  return platform_has_drive_designators && !path.empty() && path.back() == ':';
}

// True when `candidate` names a file written earlier in this run.
bool names_written_file(const std::string& candidate, const WrittenPaths& written) {
  if (written.contains(candidate)) return true;
  // Every file written in this run still exists, so a name that names
  // nothing is none of them; only an existing one needs the platform's test
  // (which also sees one file under two spellings on a file system that
  // ignores case).
  if (platform_path_kind(candidate.c_str()) == PathKind::Missing) return false;
  return std::any_of(written.begin(), written.end(), [&](const std::string& earlier) {
    return platform_same_file(candidate.c_str(), earlier.c_str());
  });
}

}  // namespace

// "NAME.EXT", the '.' always written (a blank extension leaves the name
// ending in '.'). A name field with no characters becomes "_", and a '.'
// that begins the name becomes '_' (the name field "..X" gives "_.X."), so
// that no entry makes a hidden file, "." or "..". A name the platform
// reserves for a device gets a leading '_'.
std::string pc_file_name(const DirEntry& entry) {
  std::string name;
  append_name_field(name, entry, NAME_KEY_NAME, NAME_KEY_NAME_BYTES);
  if (name.empty()) name += BLANK_NAME;
  name += '.';
  append_name_field(name, entry, NAME_KEY_EXTENSION, NAME_KEY_EXTENSION_BYTES);
  if (name.front() == '.') name.front() = LEADING_DOT;
  if (platform_is_reserved_name(name.substr(0, name.find('.')))) name.insert(0, 1, '_');
  return name;
}

bool is_root_path(std::string_view path) {
  if (platform_has_drive_designators && path.size() == 3 && path[1] == ':') path.remove_prefix(2);
  return path.size() == 1 && platform_is_separator(path[0]);
}

Destination destination_from_word(const char* word) {
  Destination destination;
  if (word == nullptr) return destination;
  std::string path = word;
  const bool names_folder = !path.empty() && platform_is_separator(path.back());
  if (ends_in_any_separator(path) && !is_root_path(path)) path.pop_back();
  const bool exists = is_directory(path.c_str());
  destination.kind = names_folder || exists ? DestinationKind::Folder : DestinationKind::File;
  destination.must_create = names_folder && !exists;
  destination.path = std::move(path);
  return destination;
}

bool destination_names_one_file(const Destination& destination) {
  if (destination.kind != DestinationKind::File) return false;
  if (ends_in_drive_designator(destination.path)) return false;
  return platform_target_kind(destination.path.c_str()) != PathKind::Other;
}

std::string destination_path(const Destination& destination, const DirEntry& entry) {
  switch (destination.kind) {
    case DestinationKind::OwnName: return pc_file_name(entry);
    case DestinationKind::File: return destination.path;
    case DestinationKind::Folder: break;
  }
  std::string path = destination.path;
  // "A:" names the current folder of a drive and a root ends in its
  // separator already: neither takes another.
  if (!ends_in_drive_designator(path) && !is_root_path(path)) path += platform_path_separator;
  return path + pc_file_name(entry);
}

std::string unwritten_path(const std::string& path, const WrittenPaths& written) {
  if (!names_written_file(path, written)) return path;
  for (std::int32_t suffix = 1;; ++suffix) {
    std::string candidate = path + "." + std::to_string(suffix);
    if (!names_written_file(candidate, written)) return candidate;
  }
}

}  // namespace korlix
