// No command changes an image. Every command is run over an image, including
// the runs that aim a copy at the image itself (GET disc *.* disc, a file on
// the disc named like the image, copied into the folder that holds it), and
// the image's bytes and modification time must stay as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/disc_files.h"
#include "tests/support/case_labels.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The disc holds, live and deleted, files named like both image files, so
// GET and DELGET of *.* into the image's folder aim at the image itself.
DiscBuilder disc_naming_its_images() {
  DiscBuilder disc;
  disc.add_file(disc_file("DISC", "DSK", numbered_bytes(5000, 1)));
  disc.add_file(disc_file("DISC", "IMG", numbered_bytes(3000, 2)));
  Bytes text(400, 'T');
  text[10] = 0x1A;
  disc.add_file(disc_file("README", "TXT", text));
  disc.add_file(deleted(disc_file("DISC", "DSK", numbered_bytes(2500, 3))));
  disc.add_file(deleted(disc_file("DISC", "IMG", numbered_bytes(1500, 4))));
  return disc;
}

struct FileState {
  Bytes bytes;
  fs::file_time_type modified;
};

// A time well in the past, so a write shows in the time however coarse the
// file system's clock.
FileState settle(const fs::path& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
  return {read_bytes(path), fs::last_write_time(path)};
}

void expect_unchanged(const fs::path& path, const FileState& state) {
  EXPECT_EQ(read_bytes(path), state.bytes) << path;
  EXPECT_EQ(fs::last_write_time(path), state.modified) << path;
}

class UntouchedImage : public ::testing::TestWithParam<ImageFormat> {};

// "@" stands for the image's name, "OTHER" for a second image; every run
// takes place in the folder that holds both.
TEST_P(UntouchedImage, NoCommandChangesTheImage) {
  const ImageFormat format = GetParam();
  const std::string name = format == ImageFormat::Dsk ? "DISC.DSK" : "DISC.IMG";
  ScratchDir scratch;
  const DiscBuilder disc = disc_naming_its_images();
  const fs::path image = disc.write(scratch / name, format);
  const fs::path other = disc.write(scratch / "OTHER.DSK", ImageFormat::Dsk);
  fs::create_directory(scratch / "out");
  const FileState image_state = settle(image);
  const FileState other_state = settle(other);

  const std::vector<std::vector<std::string>> runs = {
      {"DIR", "@"},
      {"DIR", "@", "*.*"},
      {"DELDIR", "@", "*.*"},
      {"MAP", "@"},
      {"COMP", "@", "@"},
      {"COMP", "@", "OTHER.DSK"},
      {"COMPARE", "OTHER.DSK", "@"},
      {"GET", "@", "*.*", "@"},
      {"GET", "@", "*.*", "./@"},
      {"GET", "@", "*.*"},
      {"GET", "@", "*.*", "."},
      {"GET", "@", "*.*", scratch.path().string()},
      {"GET", "@", "*.*", "out"},
      {"-text", "GET", "@", "*.*"},
      {"-text", "GET", "@", "*.*", "@"},
      {"DELGET", "@", "*.*"},
      {"DELGET", "@", "*.*", "@"},
      {"DELGET", "@", "*.*", "."},
      {"-text", "DELGET", "@", "*.*", "out"},
      {"GET", (scratch / name).string(), "*.*", (scratch / name).string()},
  };
  for (std::vector<std::string> words : runs) {
    for (std::string& word : words) {
      if (word == "@") word = name;
      if (word == "./@") word = "./" + name;
    }
    SCOPED_TRACE(joined(words));
    const RunResult result = run_korlix(words, scratch.path());
    EXPECT_TRUE(result.status == 0 || result.status == 2) << result.status << "\n" << result.output;
    EXPECT_EQ(result.errors, "");
    expect_unchanged(image, image_state);
    expect_unchanged(other, other_state);
  }
  // The runs did copy: the disc's text file is there.
  EXPECT_TRUE(fs::exists(scratch / "README.TXT"));
  EXPECT_TRUE(fs::exists(scratch / "out" / "README.TXT"));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, UntouchedImage, ::testing::Values(ImageFormat::Dsk, ImageFormat::Raw),
                         [](const ::testing::TestParamInfo<ImageFormat>& layout) {
                           return layout.param == ImageFormat::Dsk ? std::string("Dsk") : std::string("Raw");
                         });

}  // namespace
}  // namespace korlix::testing
