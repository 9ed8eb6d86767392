// The walk of an archive folder: which names are images, the order of the
// list, links, and the paths it shows.
#include "fileio/folder_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/host_files.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;

std::vector<std::string> relative_paths(const std::vector<ArchiveItem>& items) {
  std::vector<std::string> paths;
  for (const ArchiveItem& item : items)
    paths.push_back(item.relative + (item.unreadable_folder ? " (unreadable)" : "") + (item.link ? " (link)" : ""));
  return paths;
}

TEST(FolderWalk, ImageNamesEndInAnImageExtensionInAnyCase) {
  struct Case {
    const char* name;
    bool image;
  };
  const Case cases[] = {
      {"a.dsk", true},      {"A.DSK", true}, {"b.Img", true}, {"c.rAw", true},  {".dsk", true},
      {"a.dsk.txt", false}, {"a.ds", false}, {"adsk", false}, {"a.jpg", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_image_file_name(c.name), c.image) << c.name;
}

TEST(FolderWalk, ShownPathsAddOneSeparatorOnlyWhenNeeded) {
  EXPECT_EQ(archive_item_path("arc", "a/b.dsk"), "arc/a/b.dsk");
  EXPECT_EQ(archive_item_path("arc/", "a/b.dsk"), "arc/a/b.dsk");
  EXPECT_EQ(archive_item_path("/", "b.dsk"), "/b.dsk");
  EXPECT_EQ(archive_item_path("arc", ""), "arc");
  EXPECT_EQ(archive_item_path("", "a/b.dsk"), "a/b.dsk");
}

// Images at every depth, in the order of the bytes of their relative paths
// ('.' 0x2E sorts before '/' 0x2F, capitals before small letters); other
// files, links to folders and dangling links are passed over; a link to an
// image counts.
TEST(FolderWalk, ListsImagesAtEveryDepthInByteOrder) {
  ScratchDir scratch;
  const fs::path arc = scratch / "arc";
  for (const char* folder : {"A", "A/deep/er", "b", "empty"}) fs::create_directories(arc / folder);
  for (const char* file : {"A.IMG", "A.DSK", "A/x.dsk", "A/deep/er/y.RAW", "a.dsk", "b/photo.jpg",
                           "b/notes.txt", "A-1.dsk", "b/Z.Dsk"}) {
    write_bytes(arc / file, std::vector<std::uint8_t>(10, 0));
  }
  fs::create_directory_symlink("../A", arc / "b" / "folder_link");
  fs::create_symlink("../A/x.dsk", arc / "b" / "image_link.dsk");
  fs::create_symlink("missing.dsk", arc / "b" / "dangling.dsk");
  const std::vector<std::string> expected = {
      "A-1.dsk", "A.DSK", "A.IMG", "A/deep/er/y.RAW", "A/x.dsk", "a.dsk", "b/Z.Dsk", "b/image_link.dsk (link)",
  };
  EXPECT_EQ(relative_paths(folder_list_images(arc.string())), expected);
  EXPECT_EQ(relative_paths(folder_list_images((arc / "empty").string())), std::vector<std::string>{});
  EXPECT_EQ(relative_paths(folder_list_images((arc / "missing").string())),
            std::vector<std::string>{" (unreadable)"});
}

}  // namespace
}  // namespace korlix::testing
