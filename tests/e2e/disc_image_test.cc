// The image reader as the user meets it through every command: a standard
// DSK image (the disc builder's own, and dsktrans's where libdsk is
// installed) reads as the extended DSK image of the same disc, but for the
// words naming its layout, and COPY turns it into the same sectors in
// either layout; damaged standard headers and tracks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "discbuilder/standard_dsk.h"
#include "tests/support/folder_names.h"
#include "tests/support/korlix_output.h"
#include "tests/support/run_korlix.h"
#include "tests/support/tool_folder.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Files of every kind a listing shows, a deleted one for DELDIR and
// DELGET, and a file over several tracks.
DiscBuilder files_disc(std::int32_t tracks, std::int32_t sides) {
  DiscBuilder disc(tracks, sides);
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  DiscFile notes = disc_file("NOTES", "TXT", numbered_bytes(300, 2));
  notes.read_only = true;
  disc.add_file(notes);
  DiscFile old = disc_file("OLD", "BAS", numbered_bytes(3000, 3));
  old.deleted = true;
  disc.add_file(old);
  disc.add_file(disc_file("LARGE", "DAT", numbered_bytes(40000, 4)));
  return disc;
}

// Every reading command, in text and in JSON, on "disc.dsk" in the folders
// `extended` and `standard`: the same output but for the layout words, the
// same status, the same files written; COMP of the two says what COMP of
// the extended image with itself says. Then COPY of the standard image
// gives the disc's sectors in both layouts: a RAW copy is the disc's RAW
// dump, and so is the RAW copy of the DSK copy.
void expect_read_as_extended(const fs::path& extended, const fs::path& standard, const Bytes& raw_dump) {
  const std::vector<std::vector<std::string>> commands = {
      {"DIR"},
      {"DELDIR"},
      {"MAP"},
      {"CHECK"},
      {"GET", "*.*", "out"},
      {"DELGET", "*.*", "out"},
      {"-json", "DIR"},
      {"-json", "CHECK"},
      {"-json", "MAP"},
      {"-json", "GET", "*.*", "out"},
      {"-json", "DELDIR"},
  };
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> words = command;
    const auto image_at = words.begin() + (words[0] == "-json" ? 2 : 1);
    words.insert(image_at, "disc.dsk");
    SCOPED_TRACE(words[0] + " " + words[1]);
    fs::create_directories(extended / "out");
    fs::create_directories(standard / "out");
    const RunResult on_extended = run_korlix(words, extended);
    const RunResult on_standard = run_korlix(words, standard);
    EXPECT_EQ(without_layout(on_standard.output), without_layout(on_extended.output));
    EXPECT_FALSE(on_standard.output.empty());
    EXPECT_EQ(on_standard.status, on_extended.status);
    const std::set<std::string> names = folder_names(extended / "out");
    EXPECT_EQ(folder_names(standard / "out"), names);
    for (const std::string& name : names) {
      EXPECT_EQ(read_bytes(standard / "out" / name), read_bytes(extended / "out" / name)) << name;
    }
    fs::remove_all(extended / "out");
    fs::remove_all(standard / "out");
  }
  const std::string extended_image = (extended / "disc.dsk").string();
  const std::string standard_image = (standard / "disc.dsk").string();
  const RunResult same = run_korlix({"COMP", extended_image, extended_image});
  EXPECT_EQ(run_korlix({"COMP", extended_image, standard_image}).output, same.output);
  EXPECT_EQ(run_korlix({"COMP", standard_image, extended_image}).output, same.output);

  const RunResult to_dsk = run_korlix({"COPY", "disc.dsk", "copy.dsk"}, standard);
  EXPECT_TRUE(to_dsk.output.ends_with("(extended .DSK format)\n")) << to_dsk.output;
  EXPECT_EQ(to_dsk.status, 0);
  const RunResult to_raw = run_korlix({"-raw", "COPY", "disc.dsk", "copy.img"}, standard);
  EXPECT_TRUE(to_raw.output.ends_with("(RAW disc dump)\n")) << to_raw.output;
  EXPECT_EQ(to_raw.status, 0);
  EXPECT_EQ(read_bytes(standard / "copy.img"), raw_dump);
  EXPECT_EQ(run_korlix({"-raw", "COPY", "copy.dsk", "back.img"}, standard).status, 0);
  EXPECT_EQ(read_bytes(standard / "back.img"), raw_dump);
  EXPECT_EQ(run_korlix({"COMP", extended_image, (standard / "copy.dsk").string()}).output, same.output);
}

class StandardDsk : public ::testing::Test {
 protected:
  ScratchDir scratch;
  fs::path extended = scratch / "extended";
  fs::path standard = scratch / "standard";
  void SetUp() override {
    fs::create_directories(extended);
    fs::create_directories(standard);
  }
};

// The builder's standard images in the shapes their programs write: each
// signature, the unused length field 0 or 512, tracks padded past their
// sectors; one-sided and two-sided; and bytes after the last track, which
// mean nothing.
TEST_F(StandardDsk, EveryCommandReadsItAsTheExtendedImage) {
  const struct {
    const char* name;
    std::int32_t tracks;
    std::int32_t sides;
    StandardDskShape shape;
    std::size_t trailing_bytes;
  } cases[] = {
      {"CPCEMU's", 40, 1, {}, 0},
      {"+3's, with lengths", 40, 1, {PLUS3_SIGNATURE, 5376, 512}, 0},
      {"padded tracks", 40, 1, {CPC_FORMAT_SIGNATURE, 5632, 0}, 0},
      {"two sides", 80, 2, {}, 0},
      {"bytes after the last track", 40, 1, {}, 5376 + 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DiscBuilder disc = files_disc(c.tracks, c.sides);
    write_bytes(extended / "disc.dsk", disc.build(ImageFormat::Dsk));
    Bytes image = standard_dsk(disc, c.shape);
    image.resize(image.size() + c.trailing_bytes, 0x42);
    write_bytes(standard / "disc.dsk", image);
    expect_read_as_extended(extended, standard, disc.build(ImageFormat::Raw));
    fs::remove_all(standard);
    fs::create_directories(standard);
  }
}

TEST_F(StandardDsk, DsktransStandardImagesReadAsTheirExtendedImages) {
  const std::string missing = missing_tools_message();
  if (!missing.empty()) GTEST_SKIP() << missing;
  for (const auto& [tracks, sides] : {std::pair{40, 1}, std::pair{80, 2}}) {
    SCOPED_TRACE(std::to_string(tracks) + " x " + std::to_string(sides));
    const DiscBuilder disc = files_disc(tracks, sides);
    const ToolFolder tools;
    write_bytes(tools / "extended.dsk", disc.build(ImageFormat::Dsk));
    ASSERT_EQ(tools.to_standard_dsk("extended.dsk", "standard.dsk", tracks, sides).status, 0) << tools.log();
    const Bytes made = read_bytes(tools / "standard.dsk");
    ASSERT_EQ(std::string(made.begin(), made.begin() + 8), "MV - CPC");
    write_bytes(extended / "disc.dsk", disc.build(ImageFormat::Dsk));
    write_bytes(standard / "disc.dsk", made);
    expect_read_as_extended(extended, standard, disc.build(ImageFormat::Raw));
    fs::remove_all(standard);
    fs::create_directories(standard);
  }
}

// Damaged standard images, each with its exact output: a track length too
// short for a track is refused; a track of another size code or a track too
// short for its tenth sector holds sectors that are missing, named as
// missing sectors of an extended image are, and named by COPY.
TEST_F(StandardDsk, DamagedHeadersAndTracks) {
  DiscBuilder disc;
  // The directory in sectors 0 to 3 of track 2, the file in the six after it
  // and sectors 0 to 3 of track 3.
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  const Bytes sound = standard_dsk(disc);
  Bytes short_tracks = sound;
  short_tracks[50] = 0xFF;
  short_tracks[51] = 0x00;
  Bytes coded_directory = sound;
  standard_dsk_set_size_code(coded_directory, 2, 3);
  Bytes coded_data = sound;
  standard_dsk_set_size_code(coded_data, 3, 1);
  const Bytes nine_sectors = standard_dsk(disc, {CPCEMU_SIGNATURE, 4864, 0});
  const std::string game_line = "Getting:  GAME    .COM (GAME.COM)\n";
  const struct {
    const char* name;
    const Bytes& image;
    std::vector<std::string> words;
    std::string output;
    int status;
  } cases[] = {
      {"a track length of 255",
       short_tracks,
       {"DIR", "disc.dsk"},
       halted("File", "Disc image contains incomplete tracks"),
       2},
      {"the directory's track of size code 3",
       coded_directory,
       {"DIR", "disc.dsk"},
       "  + Track 02, sector 00 not found\n  + Track 02, sector 01 not found\n"
       "  + Track 02, sector 02 not found\n  + Track 02, sector 03 not found\n   No files found.\n",
       0},
      {"a data track of size code 1",
       coded_data,
       {"GET", "disc.dsk", "*.*"},
       game_line + "  + Track 03, sector 00 is missing from the disc image\n"
                   "  + Track 03, sector 01 is missing from the disc image\n"
                   "  + Track 03, sector 02 is missing from the disc image\n"
                   "  + Track 03, sector 03 is missing from the disc image\n"
                   "   Extracted 1 file.\n",
       2},
      {"room for nine sectors a track",
       nine_sectors,
       {"GET", "disc.dsk", "*.*"},
       game_line + "  + Track 02, sector 09 is missing from the disc image\n   Extracted 1 file.\n",
       2},
      {"a copy of a track of size code 1",
       coded_data,
       {"COPY", "disc.dsk", "copy.dsk"},
       NEW_DSK_LINE + " + Track 03 holds sectors that are not Einstein sectors; they are not copied\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir folder;
    write_bytes(folder / "disc.dsk", c.image);
    const RunResult result = run_korlix(c.words, folder.path());
    // COPY's lines after the ones naming its losses are COPY's own ending,
    // tested with COPY; the loss lines are what this layout decides.
    if (c.words[0] == "COPY") {
      EXPECT_TRUE(result.output.starts_with(c.output)) << result.output;
    } else {
      EXPECT_EQ(result.output, c.output);
    }
    EXPECT_EQ(result.status, c.status);
  }
}

}  // namespace
}  // namespace korlix::testing
