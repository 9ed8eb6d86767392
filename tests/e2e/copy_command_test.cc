// COPY run as the user runs it: RAW to DSK and back to the same bytes, a
// damaged DSK copied with its damage, what a copy cannot keep named, and
// the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "discbuilder/standard_dsk.h"
#include "tests/support/copied_disc.h"
#include "tests/support/korlix_output.h"
#include "tests/support/run_korlix.h"
#include "tests/support/two_file_disc.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The last line of a run that named what the new image could not hold.
std::string made_without(const std::string& path) {
  return "   '" + path + "' was made without what is named above.\n";
}

class CopyCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;
  RunResult run(const std::vector<std::string>& words) { return run_korlix(words, scratch.path()); }
};

TEST_F(CopyCommand, RawToDskToRawGivesTheSameBytes) {
  two_file_disc().write(scratch / "disc.img", ImageFormat::Raw);
  RunResult made = run({"COPY", "disc.img", "disc.dsk"});
  EXPECT_EQ(made.output, NEW_DSK_LINE);
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(read_bytes(scratch / "disc.dsk"), two_file_disc().build(ImageFormat::Dsk));
  made = run({"-raw", "COPY", "disc.dsk", "back.img"});
  EXPECT_EQ(made.output, NEW_RAW_LINE);
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(read_bytes(scratch / "back.img"), read_bytes(scratch / "disc.img"));
  for (const char* command : {"DIR", "CHECK", "MAP"}) {
    EXPECT_EQ(run({command, "back.img"}).output, run({command, "disc.img"}).output) << command;
  }
}

// A standard DSK's track is copied with its data where they lie, so that
// reading it in order, as the directory is read, finds in the copy what it
// found in the original, though the track's list names fewer sectors than
// its data hold (here the directory's track names none).
TEST_F(CopyCommand, AStandardDskTrackReadsInOrderAsItDidInTheOriginal) {
  Bytes standard = standard_dsk(two_file_disc());
  standard.at(standard_dsk_track_offset(standard, 2) + 0x15) = 0;  // the sector count
  write_bytes(scratch / "standard.dsk", standard);
  const RunResult made = run({"COPY", "standard.dsk", "copy.dsk"});
  EXPECT_EQ(made.output, NEW_DSK_LINE);
  EXPECT_EQ(made.status, 0);
  // The same but for the layout CHECK names.
  const auto as_extended = [](std::string output) {
    const std::string layout = "(standard .DSK format)";
    const std::size_t at = output.find(layout);
    if (at != std::string::npos) output.replace(at, layout.size(), "(extended .DSK format)");
    return output;
  };
  for (const char* command : {"DIR", "DELDIR", "CHECK", "MAP"}) {
    EXPECT_EQ(run({command, "copy.dsk"}).output, as_extended(run({command, "standard.dsk"}).output)) << command;
  }
  EXPECT_NE(run({"DIR", "copy.dsk"}).output.find("2 files found"), std::string::npos);
}

// A missing sector stays missing and a read error keeps its registers: the
// DSK copy is the original byte for byte, and the commands say the same of
// both. A RAW copy cannot hold that: it names each such sector.
TEST_F(CopyCommand, DamageIsKeptInDskAndNamedInRaw) {
  Bytes damaged = two_file_disc().build(ImageFormat::Dsk);
  dsk_drop_sector(damaged, 2, 5);
  dsk_set_sector_status(damaged, 3, 1, 0x20, 0x20);
  write_bytes(scratch / "damaged.dsk", damaged);
  RunResult made = run({"COPY", "damaged.dsk", "copy.dsk"});
  EXPECT_EQ(made.output, NEW_DSK_LINE);
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(read_bytes(scratch / "copy.dsk"), damaged);
  EXPECT_EQ(run({"CHECK", "copy.dsk"}).output, run({"CHECK", "damaged.dsk"}).output);
  // COMP warns of the damaged pieces on both sides and finds nothing else.
  EXPECT_EQ(run({"COMP", "damaged.dsk", "copy.dsk"}).output, run({"COMP", "damaged.dsk", "damaged.dsk"}).output);

  made = run({"-raw", "COPY", "damaged.dsk", "copy.img"});
  EXPECT_EQ(made.output, NEW_RAW_LINE +
                             "  + Track 02, sector 05 is missing from the disc image\n"
                             "  + Track 03, sector 01 was recorded with a read error\n" +
                             made_without("copy.img"));
  EXPECT_EQ(made.status, 2);
  EXPECT_TRUE(fs::exists(scratch / "copy.img"));
}

// Sectors other than Einstein sectors are left out with a line for their
// track; a sector cut short by the end of the file, with its piece line.
TEST_F(CopyCommand, WhatADskCopyCannotKeepIsNamed) {
  Bytes odd = two_file_disc().build(ImageFormat::Dsk);
  const std::size_t track_5 = dsk_track_offset(odd, 5);
  odd[track_5 + 24 + 8 * 3 + 2] = 0x41;  // sector 3 of track 5 gets id 0x41
  const std::size_t cut = dsk_track_offset(odd, 39) + 256 + 9 * 512 + 100;
  truncate_image(odd, cut);
  write_bytes(scratch / "odd.dsk", odd);
  const RunResult made = run({"COPY", "odd.dsk", "copy.dsk"});
  EXPECT_EQ(made.output, NEW_DSK_LINE +
                             " + Track 05 holds sectors that are not Einstein sectors; they are not copied\n"
                             "  + Track 39, sector 09 is missing from the disc image\n" +
                             made_without("copy.dsk"));
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(run({"DIR", "copy.dsk"}).output, run({"DIR", "odd.dsk"}).output);

  // Lengths are signed: one of -32768 places the sectors after it before
  // the start of the file, where the reader finds none and the copy takes
  // no byte from.
  Bytes negative = two_file_disc().build(ImageFormat::Dsk);
  const std::size_t entry = dsk_track_offset(negative, 5) + 24 + 8 * 3;
  negative[entry + 2] = 0x41;
  negative[entry + 6] = 0x00;
  negative[entry + 7] = 0x80;
  write_bytes(scratch / "negative.dsk", negative);
  std::string lines = NEW_DSK_LINE + " + Track 05 holds sectors that are not Einstein sectors; they are not copied\n";
  for (int sector = 4; sector < 10; ++sector) {
    lines += "  + Track 05, sector 0" + std::to_string(sector) + " is missing from the disc image\n";
  }
  const RunResult before_start = run({"COPY", "negative.dsk", "negative_copy.dsk"});
  EXPECT_EQ(before_start.output, lines + made_without("negative_copy.dsk"));
  EXPECT_EQ(before_start.status, 2);
}

// The sample discs copied into each layout read as they do. The damaged
// one keeps its damage in a DSK copy, byte for byte; a RAW copy cannot, and
// names each sector it loses.
TEST_F(CopyCommand, SampleDiscsReadTheSameFromTheirCopies) {
  const fs::path samples = KORLIX_SAMPLE_DIR;
  for (const char* sample : {"sample.dsk", "sample.img", "sample2.dsk", "damaged.dsk"}) {
    for (const bool raw : {false, true}) {
      SCOPED_TRACE(std::string(sample) + (raw ? " to RAW" : " to DSK"));
      const std::string copy = raw ? "copy.img" : "copy.dsk";
      fs::remove(scratch / copy);
      const RunResult made = copy_disc(samples / sample, copy, raw, scratch.path());
      const bool damaged = std::string(sample) == "damaged.dsk";
      if (damaged && raw) {
        EXPECT_EQ(made.output, NEW_RAW_LINE +
                                   "  + Track 02, sector 08 was recorded with a read error\n"
                                   "  + Track 04, sector 01 is missing from the disc image\n" +
                                   made_without(copy));
        EXPECT_EQ(made.status, 2);
        continue;
      }
      EXPECT_EQ(made.output, raw ? NEW_RAW_LINE : NEW_DSK_LINE);
      EXPECT_EQ(made.status, 0);
      if (damaged) {
        EXPECT_EQ(read_bytes(scratch / copy), read_bytes(samples / sample));
      }
      expect_copy_prints_the_same(samples / sample, copy, scratch.path());
    }
  }
}

// Every run that names a loss ends with the line that says the image was
// made without it, in either layout and for PUT as for COPY (after its
// summary); a run that names none, or whose image is not made, has no such
// line. -json says "made" either way.
TEST_F(CopyCommand, AnImageMadeWithLossesSaysSoLast) {
  Bytes damaged = two_file_disc().build(ImageFormat::Dsk);
  dsk_drop_sector(damaged, 30, 5);
  write_bytes(scratch / "damaged.dsk", damaged);
  Bytes foreign = two_file_disc().build(ImageFormat::Dsk);
  foreign[dsk_track_offset(foreign, 30) + 24 + 8 * 3 + 2] = 0x41;  // sector 3 of track 30 gets id 0x41
  write_bytes(scratch / "foreign.dsk", foreign);
  write_bytes(scratch / "hello.com", numbered_bytes(700, 5));
  const std::string missing = "  + Track 30, sector 05 is missing from the disc image\n";
  const std::string not_einstein = " + Track 30 holds sectors that are not Einstein sectors; they are not copied\n";
  const std::string put = "Putting:  HELLO   .COM (hello.com)\n   Put 1 file.\n";
  struct Case {
    std::vector<std::string> words;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"COPY", "damaged.dsk", "a.dsk"}, NEW_DSK_LINE},  // a DSK keeps the missing sector missing
      {{"COPY", "damaged.dsk", "b.img"}, NEW_RAW_LINE + missing + made_without("b.img")},
      {{"COPY", "foreign.dsk", "c.dsk"}, NEW_DSK_LINE + not_einstein + made_without("c.dsk")},
      {{"COPY", "foreign.dsk", "d.raw"}, NEW_RAW_LINE + "  + Track 30, sector 03 is missing from the disc image\n" +
                                             made_without("d.raw")},
      {{"PUT", "damaged.dsk", "hello.com", "e.img"}, NEW_RAW_LINE + missing + put + made_without("e.img")},
      {{"PUT", "foreign.dsk", "hello.com", "f.dsk"}, NEW_DSK_LINE + not_einstein + put + made_without("f.dsk")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const RunResult made = run(c.words);
    EXPECT_EQ(made.output, c.output);
    EXPECT_EQ(made.status, c.output == NEW_DSK_LINE ? 0 : 2);
    EXPECT_TRUE(fs::exists(scratch / c.words.back()));
  }
  const nlohmann::json lossy = nlohmann::json::parse(run({"-json", "COPY", "damaged.dsk", "g.img"}).output);
  EXPECT_EQ(lossy["made"], true);
  EXPECT_EQ(lossy["losses"].size(), 1U);
  const nlohmann::json sound = nlohmann::json::parse(run({"-json", "COPY", "damaged.dsk", "h.dsk"}).output);
  EXPECT_EQ(sound["made"], true);
  EXPECT_FALSE(sound.contains("losses"));
  const nlohmann::json unmade = nlohmann::json::parse(run({"-json", "COPY", "damaged.dsk", "none/i.img"}).output);
  EXPECT_EQ(unmade["made"], false);
  // Losses named, and then the image not made: no line says it was.
  if (!korlix_is_windows_build()) {
    const RunResult limited = run_korlix_after("ulimit -f 64", {"COPY", "damaged.dsk", "j.img"}, scratch.path());
    EXPECT_EQ(limited.output, NEW_RAW_LINE + missing + halted("File", "Cannot create disc image 'j.img': File too large"));
    EXPECT_EQ(limited.status, 2);
    EXPECT_FALSE(fs::exists(scratch / "j.img"));
  }
}

TEST_F(CopyCommand, RefusalsWriteNothing) {
  two_file_disc().write(scratch / "disc.dsk", ImageFormat::Dsk);
  DiscBuilder(40, 2).write(scratch / "double40.dsk", ImageFormat::Dsk);
  fs::create_directory(scratch / "folder");
  fs::create_symlink("nowhere", scratch / "dangling");
  struct Refusal {
    std::vector<std::string> words;
    std::string output;
  };
  std::vector<Refusal> cases = {
      {{"COPY"}, halted("Syntax", "No disc image name supplied")},
      {{"COPY", "disc.dsk"}, halted("Syntax", "No new disc image name supplied")},
      {{"COPY", "disc.dsk", "new.dsk", "x"}, halted("Syntax", "Too many parameters")},
      {{"COPY", "disc.dsk", "disc.dsk"}, halted("File", "Disc image 'disc.dsk' already exists")},
      {{"COPY", "disc.dsk", "folder"}, halted("File", "Disc image 'folder' already exists")},
      {{"COPY", "none.dsk", "new.dsk"}, halted("File", "Cannot open disc image 'none.dsk'")},
      {{"-raw", "COPY", "double40.dsk", "new.img"},
       halted("File", "A RAW dump cannot hold the geometry of 'double40.dsk'")},
      // A RAW name asks for a RAW dump without -raw too.
      {{"COPY", "double40.dsk", "new.img"}, halted("File", "A RAW dump cannot hold the geometry of 'double40.dsk'")},
      {{"-raw", "COPY", "double40.dsk", "new.dsk"},
       halted("Syntax", "Disc image 'new.dsk' is named as a DSK image, but -raw asks for a RAW dump")},
  };
  // Under wine a dangling link of the Linux file system is no file at all
  // (Windows' own links are files), so that case is the POSIX build's.
  if (!korlix_is_windows_build()) {
    cases.push_back({{"COPY", "disc.dsk", "dangling"}, halted("File", "Disc image 'dangling' already exists")});
  }
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.words.back());
    const RunResult refused = run(refusal.words);
    EXPECT_EQ(refused.output, refusal.output);
    EXPECT_EQ(refused.status, 2);
  }
  EXPECT_FALSE(fs::exists(scratch / "new.dsk"));
  EXPECT_FALSE(fs::exists(scratch / "new.img"));
  // Two sides of 40 tracks go to DSK in the geometry the reader finds.
  EXPECT_EQ(run({"COPY", "double40.dsk", "new.dsk"}).output,
            " + Disc image 40 track, double sided (extended .DSK format)\n");
}

}  // namespace
}  // namespace korlix::testing
