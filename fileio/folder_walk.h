// The disc images of a folder and of its subfolders at any depth, for the
// commands that read a whole archive in place of one image.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korlix {

// One place of an archive: an image, or a folder that could not be read.
struct ArchiveItem {
  std::string relative;  // path from the archive folder, '/' between parts; "" for the folder itself
  bool unreadable_folder = false;
  bool link = false;  // the image's name is a symbolic link (on Windows any reparse point)
};

// True for a name ending in ".dsk", ".img" or ".raw", in any case.
bool is_image_file_name(std::string_view name);

// The path of an archive item as shown and opened: the folder word as
// typed, one separator added when it does not end in one (nor in a drive's
// ':'), then the relative path with the platform's separators.
std::string archive_item_path(std::string_view folder, std::string_view relative);
// The same path into `path`, replacing what it held; a caller that walks
// an archive reuses one string, and its capacity, for every item.
void archive_item_path_into(std::string& path, std::string_view folder, std::string_view relative);

// Every image of the archive folder: the regular files (a link to one
// counts) with an image name, in this folder and its subfolders, and every
// folder that could not be read in its place; sorted by the bytes of their
// relative paths. A link to a folder inside is not followed.
std::vector<ArchiveItem> folder_list_images(std::string_view folder);

}  // namespace korlix
