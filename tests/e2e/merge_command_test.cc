// MERGE run as the user runs it: reads of one disc built here, each with
// damage of its own, merged into DSK and RAW images; what is printed, the
// new image sector by sector, -json, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "discbuilder/standard_dsk.h"
#include "image/disc_image.h"
#include "tests/support/korlix_output.h"
#include "tests/support/run_korlix.h"
#include "tests/support/two_file_disc.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The disc with one sector's bytes changed to `fill` at its first byte.
DiscBuilder changed(DiscBuilder disc, std::int32_t track, std::int32_t sector, std::uint8_t fill) {
  disc.sector(track, sector)[0] = fill;
  return disc;
}

// A partial re-read: a DSK image whose track-size table lists every track
// but whose file holds only `kept`; the others have size 0.
Bytes partial_read(const Bytes& dsk, const std::vector<std::int32_t>& kept, std::int32_t linear_tracks) {
  Bytes partial(dsk.begin(), dsk.begin() + 256);
  for (std::int32_t track = 0; track < linear_tracks; ++track) {
    const bool keep = std::find(kept.begin(), kept.end(), track) != kept.end();
    const std::size_t start = dsk_track_offset(dsk, track);
    const std::size_t length = static_cast<std::size_t>(dsk[52 + static_cast<std::size_t>(track)]) * 256;
    if (keep) {
      partial.insert(partial.end(), dsk.begin() + static_cast<std::ptrdiff_t>(start),
                     dsk.begin() + static_cast<std::ptrdiff_t>(start + length));
    } else {
      partial[52 + static_cast<std::size_t>(track)] = 0;
    }
  }
  return partial;
}

std::string made_without(const std::string& path) {
  return "   '" + path + "' was made without what is named above.\n";
}

class MergeCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;
  RunResult run(const std::vector<std::string>& words) { return run_korlix(words, scratch.path()); }

  // Three DSK reads of files_disc: read 1 with a read error in GAME.COM
  // and two sectors changed, read 2 without NOTES.TXT's sector, read 3 a
  // re-read of tracks 02-04 alone; a sector of GAME.COM with a read error
  // in all three, and one of free space that no read holds.
  void write_three_reads() {
    const DiscBuilder disc = two_file_disc();
    Bytes one = changed(changed(disc, 4, 0, 0x11), 5, 0, 0x22).build(ImageFormat::Dsk);
    dsk_set_sector_status(one, 2, 5, 0x20, 0x20);
    Bytes two = disc.build(ImageFormat::Dsk);
    dsk_drop_sector(two, 3, 6);
    Bytes three = disc.build(ImageFormat::Dsk);
    for (Bytes* read : {&one, &two, &three}) {
      dsk_set_sector_status(*read, 3, 0, 0x20, 0x20);
      if (read != &three) dsk_drop_sector(*read, 6, 9);
    }
    write_bytes(scratch / "r1.dsk", one);
    write_bytes(scratch / "r2.dsk", two);
    write_bytes(scratch / "r3.dsk", partial_read(three, {2, 3, 4}, 40));
  }
};

const std::string THREE_READS_LINES =
    "Read 1: r1.dsk\n"
    "Read 2: r2.dsk\n"
    "Read 3: r3.dsk\n"
    "  + Warning track 0 is invalid (and has been reset)\n"
    "  + Warning track 1 is invalid (and has been reset)\n";
const std::string THREE_READS_SECTORS =
    "  + Track 03, sector 00 is sound in no read: taken with its read error from read 1\n"
    "  + Track 04, sector 00 differs between sound reads: taken from read 2, as 2 of 3 sound reads hold it\n"
    "  + Track 05, sector 00 differs between sound reads: taken from read 1, as 1 of 2 sound reads hold it\n"
    "  + Track 06, sector 09 is in no read\n"
    "   Merged 3 reads of 400 sectors: 26 sound in every read, 370 mended, 2 contested, 0 unconfirmed, 1 "
    "with a "
    "read error, 1 missing.\n";
const std::string THREE_READS_FILES =
    " +  GAME    .COM  DAMAGED (whole in no read)\n"
    "   - Bytes 3072-3583: track 03, sector 00 was recorded with a read error\n"
    " +  NOTES   .TXT  whole (whole in read 1, 3)\n"
    "   Read again for files: tracks 03\n"
    "   Read again for free space only: tracks 04, 05, 06\n";

// What the new image holds at a sector: its bytes (empty when missing)
// and its status registers.
struct HeldSector {
  Bytes bytes;
  std::uint8_t status1 = 0;
  std::uint8_t status2 = 0;
  bool operator==(const HeldSector&) const = default;
};

HeldSector held_sector(const Bytes& file, std::int32_t track, std::int32_t sector) {
  const DiscImagePtr image(image_open_buffer(file.data(), static_cast<std::int32_t>(file.size())));
  if (!image) return {};
  const SectorLookup found = image_lookup_sector(image.get(), track, sector);
  if (found.source != SectorSource::Recorded) return {};
  return {Bytes(found.bytes, found.bytes + 512), found.status1, found.status2};
}

HeldSector sound_sector(const DiscBuilder& disc, std::int32_t track, std::int32_t sector,
                        std::uint8_t status = 0) {
  const auto bytes = disc.sector(track, sector);
  return {Bytes(bytes.begin(), bytes.end()), status, status};
}

// Every sector of the merge into DSK: the sound ones as the disc holds
// them, the others as the vote took them, with their marks; the missing
// one left out.
TEST_F(MergeCommand, ThreeDamagedReadsMergeIntoTheBestOfEach) {
  write_three_reads();
  std::vector<Bytes> reads;
  for (const char* read : {"r1.dsk", "r2.dsk", "r3.dsk"}) reads.push_back(read_bytes(scratch / read));
  const RunResult merged = run({"MERGE", "r1.dsk", "r2.dsk", "r3.dsk", "best.dsk"});
  EXPECT_EQ(merged.output, THREE_READS_LINES + NEW_DSK_LINE + THREE_READS_SECTORS + THREE_READS_FILES);
  EXPECT_EQ(read_bytes(scratch / "r1.dsk"), reads[0]);
  EXPECT_EQ(read_bytes(scratch / "r2.dsk"), reads[1]);
  EXPECT_EQ(read_bytes(scratch / "r3.dsk"), reads[2]);
  EXPECT_EQ(merged.status, 2);
  const Bytes best = read_bytes(scratch / "best.dsk");
  const DiscBuilder disc = two_file_disc();
  for (std::int32_t track = 0; track < 40; ++track) {
    for (std::int32_t sector = 0; sector < 10; ++sector) {
      SCOPED_TRACE("track " + std::to_string(track) + ", sector " + std::to_string(sector));
      HeldSector expected = sound_sector(disc, track, sector);
      if (track == 3 && sector == 0) expected = sound_sector(disc, 3, 0, 0x20);
      if (track == 4 && sector == 0) expected = sound_sector(disc, 4, 0, 0x20);
      if (track == 5 && sector == 0) expected = sound_sector(changed(disc, 5, 0, 0x22), 5, 0, 0x20);
      if (track == 6 && sector == 9) expected = {};
      EXPECT_EQ(held_sector(best, track, sector), expected);
    }
  }
  // The reads are as they were, and CHECK of the new image finds what the
  // merge found of its files.
  EXPECT_EQ(run({"CHECK", "best.dsk"}).output,
            NEW_DSK_LINE +
                " GAME    .COM      5120 bytes  DAMAGED\n"
                "   - Bytes 3072-3583: track 03, sector 00 was recorded with a read error\n"
                " NOTES   .TXT       384 bytes  OK\n"
                "   2 files checked, 1 damaged.\n");
}

// A RAW dump cannot hold the marks: the same merge names the same sectors,
// calls the same files damaged, and ends with the line that says the image
// was made without them.
TEST_F(MergeCommand, IntoARawDumpTheSectorsNotSoundAreLosses) {
  write_three_reads();
  const RunResult merged = run({"MERGE", "r1.dsk", "r2.dsk", "r3.dsk", "best.img"});
  EXPECT_EQ(merged.output, THREE_READS_LINES + NEW_RAW_LINE + THREE_READS_SECTORS + THREE_READS_FILES +
                               made_without("best.img"));
  EXPECT_EQ(merged.status, 2);
  const Bytes best = read_bytes(scratch / "best.img");
  ASSERT_EQ(best.size(), 204800U);
  EXPECT_EQ(Bytes(best.begin() + (69 * 512), best.begin() + (70 * 512)),
            Bytes(512, 0xE5));  // track 06, sector 09
  const DiscBuilder read_taken = changed(two_file_disc(), 5, 0, 0x22);
  const auto taken = read_taken.sector(5, 0);
  EXPECT_EQ(Bytes(best.begin() + (50 * 512), best.begin() + (51 * 512)), Bytes(taken.begin(), taken.end()));
}

TEST_F(MergeCommand, JsonGivesEveryReadSectorAndFile) {
  write_three_reads();
  const RunResult merged = run({"-json", "MERGE", "r1.dsk", "r2.dsk", "r3.dsk", "best.dsk"});
  EXPECT_EQ(merged.status, 2);
  const nlohmann::json object = nlohmann::json::parse(merged.output);
  EXPECT_EQ(object["command"], "MERGE");
  EXPECT_FALSE(object.contains("image"));
  ASSERT_EQ(object["reads"].size(), 3U);
  EXPECT_EQ(object["reads"][2]["path"], "r3.dsk");
  EXPECT_EQ(object["reads"][2]["layout"], "dsk");
  EXPECT_EQ(object["reads"][2]["warnings"].size(), 2U);
  EXPECT_EQ(object["reads"][0]["warnings"].size(), 0U);
  EXPECT_EQ(object["created"]["path"], "best.dsk");
  EXPECT_EQ(object["made"], true);
  EXPECT_EQ(object["merged"], nlohmann::json::parse(R"({"reads":3,"sectors":400,"sound_in_every_read":26,
      "mended":370,"contested":2,"unconfirmed":0,"read_error":1,"missing":1})"));
  EXPECT_EQ(object["sectors"], nlohmann::json::parse(R"([
      {"track":3,"sector":0,"outcome":"read_error","taken_from":1,"agreed":[1,2,3],"differed":[]},
      {"track":4,"sector":0,"outcome":"contested","taken_from":2,"agreed":[2,3],"differed":[1],
       "holders":2,"sound_reads":3},
      {"track":5,"sector":0,"outcome":"contested","taken_from":1,"agreed":[1],"differed":[2],
       "holders":1,"sound_reads":2},
      {"track":6,"sector":9,"outcome":"missing","taken_from":null,"agreed":[],"differed":[]}])"));
  ASSERT_EQ(object["files"].size(), 2U);
  EXPECT_EQ(object["files"][0]["name"], "GAME");
  EXPECT_EQ(object["files"][0]["verdict"], "damaged");
  EXPECT_EQ(object["files"][0]["whole_in"], nlohmann::json::array());
  EXPECT_EQ(object["files"][0]["problems"][0]["state"], "read_error");
  EXPECT_EQ(object["files"][1]["whole_in"], nlohmann::json::parse("[1,3]"));
  EXPECT_EQ(object["read_directory_only"], nlohmann::json::array());
  EXPECT_EQ(object["read_again"], nlohmann::json::parse(R"({"for_files":[{"track":3,"cylinder":3,"side":0}],
      "for_free_space":[{"track":4,"cylinder":4,"side":0},{"track":5,"cylinder":5,"side":0},
      {"track":6,"cylinder":6,"side":0}]})"));
  EXPECT_EQ(object["status"], 2);
}

// Reads of other layouts, each pair with damage of its own: what the
// merge says after the geometry line, and its status.
struct MixCase {
  const char* name;
  std::vector<std::pair<std::string, Bytes>> reads;
  std::string output;
  std::int32_t status;
};

Bytes zero_filled_raw(std::int32_t track, std::int32_t sector) {
  DiscBuilder disc = two_file_disc();
  std::fill(disc.sector(track, sector).begin(), disc.sector(track, sector).end(), 0);
  return disc.build(ImageFormat::Raw);
}

Bytes dsk_with_error(std::int32_t track, std::int32_t sector) {
  Bytes dsk = two_file_disc().build(ImageFormat::Dsk);
  dsk_set_sector_status(dsk, track, sector, 0x20, 0x20);
  return dsk;
}

// files_disc on two sides, NOTES.TXT's sector (linear track 03, sector 06)
// recorded with a read error, and one of free space (track 05, sector 02)
// with a read error too, or left out.
Bytes two_sided_with_errors(bool free_sector_recorded) {
  DiscBuilder disc(40, 2);
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  disc.add_file(disc_file("NOTES", "TXT", numbered_bytes(300, 2)));
  Bytes dsk = disc.build(ImageFormat::Dsk);
  dsk_set_sector_status(dsk, 3, 6, 0x20, 0x20);
  if (free_sector_recorded) {
    dsk_set_sector_status(dsk, 5, 2, 0x20, 0x20);
  } else {
    dsk_drop_sector(dsk, 5, 2);
  }
  return dsk;
}

std::vector<MixCase> mix_cases() {
  const Bytes dsk = two_file_disc().build(ImageFormat::Dsk);
  const Bytes raw = two_file_disc().build(ImageFormat::Raw);
  const std::string all_sound =
      NEW_DSK_LINE +
      "   Merged 1 reads of 400 sectors: 400 sound in every read, 0 mended, 0 contested, 0 unconfirmed, 0 "
      "with a "
      "read error, 0 missing.\n"
      " +  GAME    .COM  whole (whole in read 1)\n"
      " +  NOTES   .TXT  whole (whole in read 1)\n";
  return {
      {"the DSK and the RAW of one read count once, whichever comes first",
       {{"a.dsk", dsk}, {"a.img", raw}},
       "Read 1: a.dsk\nRead 2: a.img\n  + Read 2 holds the same sectors as read 1: it counts once\n" +
           all_sound,
       0},
      {"the RAW first",
       {{"a.img", raw}, {"a.dsk", dsk}},
       "Read 1: a.img\nRead 2: a.dsk\n  + Read 2 holds the same sectors as read 1: it counts once\n" +
           all_sound,
       0},
      // A standard DSK is a DSK read: its sectors are sound, and it mends
      // the RAW dump's filled sector.
      {"a standard DSK read beside a RAW read",
       {{"s.dsk", standard_dsk(two_file_disc())}, {"z.img", zero_filled_raw(3, 6)}},
       "Read 1: s.dsk\nRead 2: z.img\n" + NEW_DSK_LINE +
           "   Merged 2 reads of 400 sectors: 399 sound in every read, 1 mended, 0 contested, 0 unconfirmed, "
           "0 with "
           "a read error, 0 missing.\n"
           " +  GAME    .COM  whole (whole in read 1, 2)\n"
           " +  NOTES   .TXT  whole (whole in read 1)\n",
       0},
      // The RAW dump's zeros are a fill, and never outvote the bytes the
      // DSK read recorded with its error.
      {"a RAW read's filled sector beside a DSK read's read error",
       {{"e.dsk", dsk_with_error(3, 6)}, {"z.img", zero_filled_raw(3, 6)}},
       "Read 1: e.dsk\nRead 2: z.img\n" + NEW_DSK_LINE +
           "  + Track 03, sector 06 is sound in no read: taken with its read error from read 1\n"
           "   Merged 2 reads of 400 sectors: 399 sound in every read, 0 mended, 0 contested, 0 unconfirmed, "
           "1 "
           "with a "
           "read error, 0 missing.\n"
           " +  GAME    .COM  whole (whole in read 1, 2)\n"
           " +  NOTES   .TXT  DAMAGED (whole in no read)\n"
           "   - Bytes 0-383: track 03, sector 06 was recorded with a read error\n"
           "   Read again for files: tracks 03\n",
       2},
      // Two RAW reads confirm each other where they agree, but not on a
      // fill they share, nor where they differ, where a fill (the 0xE5 of
      // free space) never outvotes bytes that differ from it. The sectors
      // not confirmed are marked, so CHECK calls NOTES.TXT damaged.
      {"two RAW reads",
       {{"z.img", zero_filled_raw(3, 6)},
        {"y.img",
         [] {
           DiscBuilder disc = changed(two_file_disc(), 6, 0, 0x33);
           std::fill(disc.sector(3, 6).begin(), disc.sector(3, 6).end(), 0);
           return disc.build(ImageFormat::Raw);
         }()}},
       "Read 1: z.img\nRead 2: y.img\n" + NEW_DSK_LINE +
           "  + Track 03, sector 06 rests on copies that do not confirm it: taken from read 1\n"
           "  + Track 06, sector 00 rests on copies that do not confirm it: taken from read 2\n"
           "   Merged 2 reads of 400 sectors: 398 sound in every read, 0 mended, 0 contested, 2 unconfirmed, "
           "0 "
           "with a "
           "read error, 0 missing.\n"
           " +  GAME    .COM  whole (whole in read 1, 2)\n"
           " +  NOTES   .TXT  DAMAGED (whole in no read)\n"
           "   - Bytes 0-383: track 03, sector 06 was recorded with a read error\n"
           "   Read again for files: tracks 03\n"
           "   Read again for free space only: tracks 06\n",
       2},
      // The disc was written between reads: read 3 holds a file the others
      // lack. Reads 1 and 2 count once, and a tie goes to the earlier read,
      // whose directory sector the new image holds, marked.
      {"a file in one read's directory alone",
       {{"a.dsk", dsk},
        {"b.img", raw},
        {"c.dsk",
         [] {
           DiscBuilder disc = two_file_disc();
           disc.add_file(disc_file("EXTRA", "BIN", numbered_bytes(1500, 3)));
           return disc.build(ImageFormat::Dsk);
         }()}},
       "Read 1: a.dsk\nRead 2: b.img\n  + Read 2 holds the same sectors as read 1: it counts once\nRead 3: "
       "c.dsk\n" +
           NEW_DSK_LINE +
           "  + Track 02, sector 00 differs between sound reads: taken from read 1, as 1 of 2 sound reads "
           "hold it\n"
           "  + Track 04, sector 00 differs between sound reads: taken from read 1, as 1 of 2 sound reads "
           "hold it\n"
           "  + Track 04, sector 01 differs between sound reads: taken from read 1, as 1 of 2 sound reads "
           "hold it\n"
           "  + Track 04, sector 02 differs between sound reads: taken from read 1, as 1 of 2 sound reads "
           "hold it\n"
           "   Merged 2 reads of 400 sectors: 396 sound in every read, 0 mended, 4 contested, 0 unconfirmed, "
           "0 with "
           "a read error, 0 missing.\n"
           " + Directory sector 0 (track 02, sector 00) was recorded with a read error\n"
           " +  GAME    .COM  whole (whole in read 1)\n"
           " +  NOTES   .TXT  whole (whole in read 1)\n"
           " +  EXTRA   .BIN is in read 3's directory only\n"
           "   Read again for files: tracks 02\n"
           "   Read again for free space only: tracks 04\n",
       2},
      // A track that also holds other sectors is named under its read;
      // only its Einstein sectors are read, and the other read mends the
      // one whose id was taken.
      {"a track with a sector that is not an Einstein sector",
       {{"odd.dsk",
         [] {
           Bytes odd = two_file_disc().build(ImageFormat::Dsk);
           odd[dsk_track_offset(odd, 5) + 24 + 8 * 3 + 2] = 0x41;  // sector 3 of track 5 gets id 0x41
           return odd;
         }()},
        {"a.dsk", dsk}},
       "Read 1: odd.dsk\n"
       " + Track 05 holds sectors that are not Einstein sectors; they are not copied\n"
       "Read 2: a.dsk\n" +
           NEW_DSK_LINE +
           "   Merged 2 reads of 400 sectors: 399 sound in every read, 1 mended, 0 contested, 0 unconfirmed, "
           "0 with "
           "a read error, 0 missing.\n"
           " +  GAME    .COM  whole (whole in read 1, 2)\n"
           " +  NOTES   .TXT  whole (whole in read 1, 2)\n",
       0},
      // On two sides each track is named with its cylinder and side.
      {"a two-sided disc",
       {{"d1.dsk", two_sided_with_errors(true)}, {"d2.dsk", two_sided_with_errors(false)}},
       "Read 1: d1.dsk\nRead 2: d2.dsk\n"
       " + Disc image 40 track, double sided (extended .DSK format)\n"
       "  + Track 03, sector 06 is sound in no read: taken with its read error from read 1\n"
       "  + Track 05, sector 02 is sound in no read: taken with its read error from read 1\n"
       "   Merged 2 reads of 800 sectors: 798 sound in every read, 0 mended, 0 contested, 0 unconfirmed, 2 "
       "with a "
       "read error, 0 missing.\n"
       " +  GAME    .COM  whole (whole in read 1, 2)\n"
       " +  NOTES   .TXT  DAMAGED (whole in no read)\n"
       "   - Bytes 0-383: track 03, sector 06 was recorded with a read error\n"
       "   Read again for files: tracks 03 (cylinder 1, side 1)\n"
       "   Read again for free space only: tracks 05 (cylinder 2, side 1)\n",
       2},
  };
}

TEST_F(MergeCommand, ReadsOfEachLayoutMerge) {
  for (const MixCase& c : mix_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"MERGE"};
    for (const auto& [name, bytes] : c.reads) {
      write_bytes(scratch / name, bytes);
      words.push_back(name);
    }
    fs::remove(scratch / "new.dsk");
    words.push_back("new.dsk");
    const RunResult merged = run(words);
    EXPECT_EQ(merged.output, c.output);
    EXPECT_EQ(merged.status, c.status);
  }
}

// The names in a folder, to show that a refused run leaves none behind.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every refusal, in the order the checks are made (a case that fails two
// checks gets the earlier one's report), with its whole output; nothing is
// written.
TEST_F(MergeCommand, RefusalsWriteNothing) {
  write_bytes(scratch / "a.dsk", two_file_disc().build(ImageFormat::Dsk));
  write_bytes(scratch / "b.img", two_file_disc().build(ImageFormat::Raw));
  write_bytes(scratch / "taken.dsk", Bytes(10, 1));
  write_bytes(scratch / "junk.dsk", Bytes(300, 'x'));
  two_file_disc().write(scratch / "wide.dsk", ImageFormat::Dsk);
  DiscBuilder(80, 1).write(scratch / "long.dsk", ImageFormat::Dsk);
  DiscBuilder(41, 1).write(scratch / "odd1.dsk", ImageFormat::Dsk);
  DiscBuilder(41, 1).write(scratch / "odd2.dsk", ImageFormat::Dsk);
  DiscBuilder other;
  other.add_file(disc_file("OTHER", "BIN", numbered_bytes(9000, 7)));
  other.write(scratch / "other.dsk", ImageFormat::Dsk);
  const std::vector<std::string> before = folder_names(scratch.path());
  std::vector<std::string> eighteen = {"MERGE"};
  for (int word = 0; word < 18; ++word) eighteen.push_back("a.dsk");
  const std::string reads_ab = "Read 1: a.dsk\nRead 2: b.img\n";
  struct Refusal {
    std::vector<std::string> words;
    std::string output;
  };
  const std::vector<Refusal> cases = {
      {{"MERGE"}, halted("Syntax", "No disc image name supplied")},
      {{"MERGE", "a.dsk"}, halted("Syntax", "No second disc image name supplied")},
      {{"MERGE", "a.dsk", "b.img"}, halted("Syntax", "No new disc image name supplied")},
      {eighteen, halted("Syntax", "Too many parameters")},
      {{"-raw", "MERGE", "a.dsk", "b.img", "taken.dsk"},
       halted("Syntax", "Disc image 'taken.dsk' is named as a DSK image, but -raw asks for a RAW dump")},
      {{"MERGE", "a.dsk", "b.img", "taken.dsk"}, halted("File", "Disc image 'taken.dsk' already exists")},
      {{"MERGE", "a.dsk", "b.img", "./a.dsk", "new.dsk"},
       halted("Syntax", "Disc image './a.dsk' is named twice")},
      {{"MERGE", "a.dsk", "b.img", "missing.dsk", "new.dsk"},
       reads_ab + "  + Read 2 holds the same sectors as read 1: it counts once\nRead 3: missing.dsk\n" +
           halted("File", "Cannot open disc image 'missing.dsk'")},
      {{"MERGE", "junk.dsk", "a.dsk", "new.dsk"},
       "Read 1: junk.dsk\n" + halted("File", "Disc image contains incomplete sectors")},
      {{"MERGE", "a.dsk", "b.img", "long.dsk", "new.dsk"},
       reads_ab + "  + Read 2 holds the same sectors as read 1: it counts once\nRead 3: long.dsk\n" +
           halted("File", "Disc image 'long.dsk' does not have the geometry of 'a.dsk'")},
      {{"MERGE", "odd1.dsk", "odd2.dsk", "new.img"},
       "Read 1: odd1.dsk\nRead 2: odd2.dsk\n  + Read 2 holds the same sectors as read 1: it counts once\n" +
           halted("File", "A RAW dump cannot hold the geometry of 'odd1.dsk'")},
      {{"-raw", "MERGE", "odd1.dsk", "odd2.dsk", "new"},
       "Read 1: odd1.dsk\nRead 2: odd2.dsk\n  + Read 2 holds the same sectors as read 1: it counts once\n" +
           halted("File", "A RAW dump cannot hold the geometry of 'odd1.dsk'")},
      {{"MERGE", "a.dsk", "wide.dsk", "other.dsk", "new.dsk"},
       "Read 1: a.dsk\nRead 2: wide.dsk\n  + Read 2 holds the same sectors as read 1: it counts once\n"
       "Read 3: other.dsk\n" +
           halted("File", "Disc images 'a.dsk' and 'other.dsk' do not look like reads of one disc")},
      {{"MERGE", "a.dsk", "b.img", "none/new.dsk"},
       reads_ab + "  + Read 2 holds the same sectors as read 1: it counts once\n" + NEW_DSK_LINE +
           halted("File", "Cannot create disc image 'none/new.dsk': No such file or directory")},
  };
  for (const Refusal& c : cases) {
    std::string words;
    for (const std::string& word : c.words) words += word + " ";
    SCOPED_TRACE(words);
    const RunResult refused = run(c.words);
    // The Windows build names a missing folder in the system's own words.
    const std::size_t reason = c.output.find("': No such file or directory\n");
    if (korlix_is_windows_build() && reason != std::string::npos) {
      EXPECT_EQ(refused.output.substr(0, reason + 3), c.output.substr(0, reason + 3));
    } else {
      EXPECT_EQ(refused.output, c.output);
    }
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(folder_names(scratch.path()), before);
  }
}

}  // namespace
}  // namespace korlix::testing
