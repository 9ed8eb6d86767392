// Where GET and DELGET from an archive write: one folder per image under
// the destination, named after the image's path in the archive.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "fileio/folder_walk.h"
#include "fileio/platform.h"

namespace korlix {

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>()(identity.file * 31 + identity.volume);
  }
};
using IdentitySet = std::unordered_set<FileIdentity, FileIdentityHash>;

// The folders of one run over an archive. The relative paths have '/'
// between their parts, as the archive's list has.
struct ExtractFolders {
  std::string archive;      // the folder word as typed
  std::string destination;  // the destination word as typed; empty for the current folder
  // The folders that an image's files may not go to: those given to the
  // images so far and the archive's folders that hold images.
  std::unordered_set<std::string> taken;
  std::vector<std::string> holding;  // the archive's folders that hold images
  IdentitySet made;                  // the folders made for the images so far, and their parents
  IdentitySet holding_identities;    // those of `holding`, found when first needed
  bool holding_identified = false;
  std::string current;  // the folder of the image being read
  std::string shown;    // the destination as its refusals name it: as typed, or "."
};

// Checks the destination once, before the first image: it must be a folder
// or nothing yet, and it must not lie inside the archive (files written
// there could replace its images). False after the refusal's report.
bool extract_folders_begin(ExtractFolders& folders, const char* destination_word, const char* archive);

// Notes the archive's folders that hold images, from the archive's list.
void extract_folders_plan(ExtractFolders& folders, const std::vector<ArchiveItem>& items);

// Checks, before anything is written, that no image's folder (either form
// extract_folder_word may give it) is or lies inside the archive or a
// folder that holds the file a linked image leads to: files written there
// could replace images, or be read as images. False after the refusal's
// report.
bool extract_folders_check(const ExtractFolders& folders, const std::vector<ArchiveItem>& items);

// The destination word for the image at `relative`: its folder under the
// destination, ending in a separator. The folder is the image's path
// without its extension, or with it when that folder was given to an
// earlier image or is a folder of the archive that holds images (compared
// as texts and, where the folders exist, as files).
std::string extract_folder_word(ExtractFolders& folders, const std::string& relative);

// Notes the folders the image's run made, so later images are compared
// with them as files.
void extract_folder_done(ExtractFolders& folders);

// While it lives, is_archive_image answers for the images of one archive
// run; the folders and the list are the caller's and outlive it.
class ArchiveImagesInUse {
 public:
  ArchiveImagesInUse(const ExtractFolders& folders, const std::vector<ArchiveItem>& items);
  ~ArchiveImagesInUse();
  ArchiveImagesInUse(const ArchiveImagesInUse&) = delete;
  ArchiveImagesInUse& operator=(const ArchiveImagesInUse&) = delete;
};

// True when `path` (a link followed) is the file of one of the images of
// the archive run under way, found as files, so that a hard link or another
// spelling of an image counts; false outside an archive run. GET and DELGET
// replace none of them.
bool is_archive_image(const char* path);

}  // namespace korlix
