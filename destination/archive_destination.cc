// Where GET and DELGET from an archive write: one folder per image under
// the destination, named after the image's path in the archive.
#include "destination/archive_destination.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/report.h"
#include "fileio/file_stream.h"

namespace korlix {
namespace {

// A bound on the folders climbed from the destination to the root; no
// path has that many.
constexpr std::int32_t MAX_FOLDER_DEPTH = 4096;

// The path with its last part cut off, its separator kept ("a/b" gives
// "a/", "/b" gives "/"); empty when it has one part.
std::string lexical_parent(std::string path) {
  while (!path.empty() && platform_is_separator(path.back())) path.pop_back();
  while (!path.empty() && !platform_is_separator(path.back())) path.pop_back();
  return path;
}

// The last part of a path that lexical_parent cut off, without the
// separators after it.
std::string cut_part(const std::string& path, std::size_t parent_length) {
  std::string part = path.substr(parent_length);
  while (!part.empty() && platform_is_separator(part.back())) part.pop_back();
  return part;
}

// An existing path that stands for the folder `path` names once the folders
// missing on the way are made: the path itself when something has that
// name, else the nearest of its parents that exists ("." when none does).
// The parts cut off do not exist, so none of them is a link that cutting
// could misread; they are made as plain folders, so a ".." among them goes
// back to the folder before it, or above the existing parent. What follows
// such a ".." may exist ("new/../arc" is "arc" once "new" is made), so the
// path without the ".." is looked at again.
std::string existing_stand_in(std::string path) {
  for (;;) {
    std::vector<std::string> cut;  // the missing parts, the last first
    while (!path.empty() && platform_path_kind(path.c_str()) == PathKind::Missing) {
      std::string parent = lexical_parent(path);
      cut.push_back(cut_part(path, parent.size()));
      path = std::move(parent);
    }
    if (path.empty()) path = ".";
    std::vector<std::string> made;  // the parts still to be made, in order
    bool climbed = false;
    for (auto part = cut.rbegin(); part != cut.rend(); ++part) {
      if (*part == "..") {
        climbed = true;
        if (made.empty()) {
          path = archive_item_path(path, "..");
        } else {
          made.pop_back();
        }
      } else if (!part->empty() && *part != ".") {
        made.push_back(*part);
      }
    }
    if (!climbed) return path;
    for (const std::string& part : made) path = archive_item_path(path, part);
  }
}

// True when the existing path `probe` is one of `folders` or lies within
// one. The climb goes through "..", never by cutting the text, so links and
// other spellings of the folders are seen.
bool within_any(std::string probe, const IdentitySet& folders) {
  FileIdentity identity;
  if (folders.empty() || !platform_file_identity(probe.c_str(), &identity)) return false;
  for (std::int32_t depth = 0; depth < MAX_FOLDER_DEPTH; ++depth) {
    if (folders.contains(identity)) return true;
    probe = archive_item_path(probe, "..");
    FileIdentity parent;
    // The root is its own parent.
    if (!platform_file_identity(probe.c_str(), &parent) || parent == identity) return false;
    identity = parent;
  }
  return false;
}

// True when the folder `path` names, once made, is the archive folder or
// lies within it.
bool lies_inside(const std::string& path, const char* archive) {
  FileIdentity archive_identity;
  if (!platform_file_identity(archive, &archive_identity)) return false;
  return within_any(existing_stand_in(path), IdentitySet{archive_identity});
}

// The folders whose files an archive run reads: the archive folder, and
// for each image that is a link the folder holding the file it leads to.
// An image that is no link lies in a folder of the archive, which the
// archive's own identity covers.
IdentitySet folders_read(const ExtractFolders& folders, const std::vector<ArchiveItem>& items) {
  IdentitySet read;
  FileIdentity identity;
  if (platform_file_identity(folders.archive.c_str(), &identity)) read.insert(identity);
  for (const ArchiveItem& item : items) {
    if (!item.link || item.unreadable_folder) continue;
    const std::string path = archive_item_path(folders.archive, item.relative);
    if (platform_holding_folder_identity(path.c_str(), &identity)) read.insert(identity);
  }
  return read;
}

// The image's path without its extension: "A/B.DSK" gives "A/B".
std::string without_extension(const std::string& relative) {
  const std::size_t dot = relative.rfind('.');
  return relative.substr(0, dot);
}

// The archive folders that hold images, as files; made once, and only when
// a folder of the archive stands where an image's folder would go.
const IdentitySet& holding_identities(ExtractFolders& folders) {
  if (!folders.holding_identified) {
    for (const std::string& relative : folders.holding) {
      FileIdentity identity;
      const std::string path = archive_item_path(folders.archive, relative);
      if (platform_file_identity(path.c_str(), &identity)) folders.holding_identities.insert(identity);
    }
    folders.holding_identified = true;
  }
  return folders.holding_identities;
}

// True when the image's files may not go to the folder `relative`. A file
// system that ignores case gives one folder under two spellings: the test
// as files sees it under the destination once the folder exists, and in
// the archive itself before.
bool folder_taken(ExtractFolders& folders, const std::string& relative) {
  // An image named only by its extension would write into its parent.
  if (relative.empty() || relative.back() == '/' || folders.taken.contains(relative)) return true;
  FileIdentity identity;
  const std::string there = archive_item_path(folders.destination, relative);
  if (!folders.made.empty() && platform_file_identity(there.c_str(), &identity) &&
      folders.made.contains(identity)) {
    return true;
  }
  const std::string in_archive = archive_item_path(folders.archive, relative);
  return !folders.holding.empty() && is_directory(in_archive.c_str()) &&
         platform_file_identity(in_archive.c_str(), &identity) &&
         holding_identities(folders).contains(identity);
}

// The images of the archive run under way, for is_archive_image: the run
// is a layer over GET's handler, which takes only its words, so the run
// names its images here while it lasts. Their files are found when a name
// GET would write is first found taken.
struct ImagesInUse {
  const ExtractFolders* folders = nullptr;
  const std::vector<ArchiveItem>* items = nullptr;
  IdentitySet files;
  bool identified = false;
};
ImagesInUse images_in_use;

}  // namespace

ArchiveImagesInUse::ArchiveImagesInUse(const ExtractFolders& folders, const std::vector<ArchiveItem>& items) {
  images_in_use = ImagesInUse{&folders, &items, {}, false};
}

ArchiveImagesInUse::~ArchiveImagesInUse() { images_in_use = ImagesInUse{}; }

bool is_archive_image(const char* path) {
  ImagesInUse& in_use = images_in_use;
  if (in_use.items == nullptr) return false;
  if (!in_use.identified) {
    for (const ArchiveItem& item : *in_use.items) {
      if (item.unreadable_folder) continue;
      const std::string image = archive_item_path(in_use.folders->archive, item.relative);
      FileIdentity identity;
      if (platform_file_identity(image.c_str(), &identity)) in_use.files.insert(identity);
    }
    in_use.identified = true;
  }
  FileIdentity identity;
  return platform_file_identity(path, &identity) && in_use.files.contains(identity);
}

bool extract_folders_begin(ExtractFolders& folders, const char* destination_word, const char* archive) {
  folders.archive = archive;
  folders.destination = destination_word != nullptr ? destination_word : "";
  folders.shown = destination_word != nullptr ? destination_word : ".";
  const char* shown = folders.shown.c_str();
  if (destination_word != nullptr && !is_directory(destination_word) &&
      platform_path_kind(destination_word) != PathKind::Missing) {
    report_error("Destination '%s' is not a folder", shown, ErrorClass::Syntax);
    return false;
  }
  if (lies_inside(folders.destination.empty() ? "." : folders.destination, archive)) {
    report_error("Destination '%s' lies inside the folder being read", shown, ErrorClass::Syntax);
    return false;
  }
  return true;
}

void extract_folders_plan(ExtractFolders& folders, const std::vector<ArchiveItem>& items) {
  for (const ArchiveItem& item : items) {
    if (item.unreadable_folder) continue;
    for (std::size_t slash = item.relative.find('/'); slash != std::string::npos;
         slash = item.relative.find('/', slash + 1)) {
      const std::string parent = item.relative.substr(0, slash);
      if (folders.taken.insert(parent).second) folders.holding.push_back(parent);
    }
  }
}

bool extract_folders_check(const ExtractFolders& folders, const std::vector<ArchiveItem>& items) {
  const IdentitySet read = folders_read(folders, items);
  // Images side by side share the existing folder their folders stand on:
  // each is climbed from once.
  std::unordered_map<std::string, bool> reaches_read;
  for (const ArchiveItem& item : items) {
    if (item.unreadable_folder) continue;
    for (const std::string& form : {without_extension(item.relative), item.relative}) {
      const std::string stand_in = existing_stand_in(archive_item_path(folders.destination, form));
      const auto [known, fresh] = reaches_read.try_emplace(stand_in, false);
      if (fresh) known->second = within_any(stand_in, read);
      if (known->second) {
        report_error("Destination '%s' would put files inside the folder being read", folders.shown.c_str(),
                     ErrorClass::Syntax);
        return false;
      }
    }
  }
  return true;
}

std::string extract_folder_word(ExtractFolders& folders, const std::string& relative) {
  const std::string stem = without_extension(relative);
  folders.current = folder_taken(folders, stem) ? relative : stem;
  folders.taken.insert(folders.current);
  std::string word = archive_item_path(folders.destination, folders.current);
  word += platform_path_separator;
  return word;
}

void extract_folder_done(ExtractFolders& folders) {
  // The image's folder and each parent of it under the destination.
  for (std::size_t end = folders.current.find('/');; end = folders.current.find('/', end + 1)) {
    const std::string path = archive_item_path(folders.destination, folders.current.substr(0, end));
    FileIdentity identity;
    if (platform_file_identity(path.c_str(), &identity)) folders.made.insert(identity);
    if (end == std::string::npos) break;
  }
}

}  // namespace korlix
