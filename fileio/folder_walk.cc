// The disc images of a folder and of its subfolders at any depth, for the
// commands that read a whole archive in place of one image.
#include "fileio/folder_walk.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/ascii.h"
#include "fileio/platform.h"

namespace korlix {
namespace {

// The endings that name disc images: extended DSK and RAW sector dumps.
constexpr std::array<std::string_view, 3> IMAGE_ENDINGS = {".dsk", ".img", ".raw"};

std::string join_relative(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + '/' + name;
}

}  // namespace

bool is_image_file_name(std::string_view name) {
  return std::any_of(IMAGE_ENDINGS.begin(), IMAGE_ENDINGS.end(), [&](std::string_view ending) {
    return name.size() >= ending.size() &&
           equal_ignoring_case(name.substr(name.size() - ending.size()), ending);
  });
}

std::string archive_item_path(std::string_view folder, std::string_view relative) {
  std::string path;
  archive_item_path_into(path, folder, relative);
  return path;
}

void archive_item_path_into(std::string& path, std::string_view folder, std::string_view relative) {
  path.assign(folder);
  if (relative.empty()) return;
  const bool drive_designator = platform_has_drive_designators && !path.empty() && path.back() == ':';
  if (!path.empty() && !platform_is_separator(path.back()) && !drive_designator)
    path += platform_path_separator;
  const std::size_t start = path.size();
  path.append(relative);
  // The relative path has '/' between its parts; the path shown has the
  // platform's separator.
  if (platform_path_separator != '/')
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(start), path.end(), '/', platform_path_separator);
}

// The folders still to be read wait on a stack; the order of reading does
// not matter, as the list is sorted once at the end.
std::vector<ArchiveItem> folder_list_images(std::string_view folder) {
  std::vector<ArchiveItem> found;
  std::vector<std::string> pending = {""};
  std::vector<FolderItem> items;
  while (!pending.empty()) {
    const std::string relative = std::move(pending.back());
    pending.pop_back();
    items.clear();
    if (!platform_list_folder(archive_item_path(folder, relative).c_str(), items)) {
      found.push_back({relative, true});
      continue;
    }
    for (FolderItem& item : items) {
      if (item.kind == FolderItemKind::Folder && !item.link) {
        pending.push_back(join_relative(relative, item.name));
      } else if (item.kind == FolderItemKind::File && is_image_file_name(item.name)) {
        found.push_back({join_relative(relative, item.name), false, item.link});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const ArchiveItem& a, const ArchiveItem& b) { return a.relative < b.relative; });
  return found;
}

}  // namespace korlix
