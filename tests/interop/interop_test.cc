// KORLIX against independent implementations: discs written by cpmtools
// (mkfs.cpm, cpmcp, cpmchattr, cpmrm), converted to extended DSK and to
// standard DSK by libdsk's dsktrans, and what those tools say about them.
// Each command reads the three images of a disc alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/both_layouts.h"
#include "tests/support/cpm_disc.h"
#include "tests/support/einstein_facts.h"
#include "tests/support/korlix_output.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missing_tools_message();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

// One-sided geometries, each with files that use its space: the 80-track
// disc holds a file reaching past the last block of a 40-track one.
struct Geometry {
  std::int32_t tracks;
  std::int32_t data_blocks;  // 2048-byte blocks after the two system tracks
  std::vector<HostFile> extra_files;
};

const std::vector<Geometry>& geometries() {
  static const std::vector<Geometry> table = {
      {40, 95, {}},
      {80, 195, {{"0:big.bin", numbered_bytes(200000, 7), ""}}},
  };
  return table;
}

// Files of every kind the directory must get right: part and whole
// records, several extents, exactly one full extent, no records at all,
// another user, the read-only and the system attribute.
std::vector<HostFile> standard_files() {
  return {
      {"0:readme.txt", text_bytes(std::string(299, 'r') + "\n"), ""},
      {"0:exact.bin", numbered_bytes(1024, 1), ""},
      {"0:large.dat", numbered_bytes(40000, 2), ""},
      {"0:full.ext", numbered_bytes(16384, 3), ""},
      {"0:empty.dat", {}, ""},
      {"1:other.com", numbered_bytes(2000, 4), ""},
      {"0:locked.txt", numbered_bytes(700, 5), "r"},
      {"0:hidden.sys", numbered_bytes(200, 6), "s"},
  };
}

void put_standard_files(CpmDisc& disc, const Geometry& geometry) {
  disc.add(standard_files());
  disc.add(geometry.extra_files);
  disc.finish();
}

std::vector<ListedFile> sorted(std::vector<ListedFile> files) {
  std::sort(files.begin(), files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  return files;
}

TEST_F(Interop, DirListsWhatCpmlsListsWithSizesFromTheRecordCounts) {
  for (const Geometry& geometry : geometries()) {
    SCOPED_TRACE(std::to_string(geometry.tracks) + " tracks");
    CpmDisc disc(geometry.tracks, 1);
    put_standard_files(disc, geometry);
    std::vector<ListedFile> expected;
    for (const CpmlsFile& file : disc.cpmls()) {
      expected.push_back({file.read_only, file.name, padded_to_records(file.bytes)});
    }
    ASSERT_EQ(expected.size(), standard_files().size() + geometry.extra_files.size()) << disc.folder().log();

    const RunResult listing = run_on_both(disc.layouts(), {"DIR"}, {});
    EXPECT_EQ(listing.status, 0);
    for (const std::filesystem::path& image : disc.images()) {
      EXPECT_EQ(sorted(listed_files(image.string(), false)), sorted(expected)) << image;
    }
  }
}

TEST_F(Interop, GetWritesCpmcpBytesPaddedToWholeRecords) {
  for (const Geometry& geometry : geometries()) {
    SCOPED_TRACE(std::to_string(geometry.tracks) + " tracks");
    CpmDisc disc(geometry.tracks, 1);
    put_standard_files(disc, geometry);
    const auto extracted_by_tools = disc.cpmcp_all();

    const RunResult get = run_on_both(disc.layouts(), {"GET"}, {"*.*", "out"});
    EXPECT_EQ(get.status, 0);
    const std::set<std::string> names = same_files_from_both(disc.layouts());
    for (const auto& [name, tool_bytes] : extracted_by_tools) {
      SCOPED_TRACE(name);
      ASSERT_EQ(names.count(name), 1u) << get.output;
      // A file without records has no blocks: GET writes it empty, as cpmcp does.
      const std::vector<std::uint8_t> korlix_bytes = read_bytes(raw_out(disc.layouts()) / name);
      ASSERT_EQ(korlix_bytes.size(),
                static_cast<std::size_t>(padded_to_records(static_cast<std::int32_t>(tool_bytes.size()))));
      EXPECT_TRUE(std::equal(tool_bytes.begin(), tool_bytes.end(), korlix_bytes.begin()));
    }
    EXPECT_EQ(names.size(), extracted_by_tools.size());
    EXPECT_NE(get.output.find("   Extracted " + std::to_string(extracted_by_tools.size()) + " files.\n"),
              std::string::npos);
  }
}

// What GET -text leaves of a file: its bytes before the first 0x1A.
std::vector<std::uint8_t> cut_at_end_of_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A})};
}

TEST_F(Interop, GetTextCutsEachFileAtItsFirstEndOfFileByte) {
  // Each file has its 0x1A somewhere else: at the start, in the first
  // sector, in a later block, in the second extent; one has none and fills
  // whole records, so it is copied whole.
  auto with_end_at = [](std::size_t size, std::size_t end, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes = numbered_bytes(size, seed);
    std::replace(bytes.begin(), bytes.end(), std::uint8_t{0x1A}, std::uint8_t{'.'});
    if (end < size) bytes[end] = 0x1A;
    return bytes;
  };
  CpmDisc disc(40, 1);
  disc.add({
      {"0:first.txt", with_end_at(300, 0, 11), ""},
      {"0:sector.txt", with_end_at(300, 100, 12), ""},
      {"0:block.txt", with_end_at(3000, 2600, 13), ""},
      {"0:extent.txt", with_end_at(20000, 17000, 14), ""},
      {"0:none.bin", with_end_at(1024, 1024, 15), ""},
  });
  disc.finish();
  const auto extracted_by_tools = disc.cpmcp_all();

  const RunResult get = run_on_both(disc.layouts(), {"-text", "GET"}, {"*.*", "out"});
  EXPECT_NE(get.output.find("   Extracted 5 files.\n"), std::string::npos) << get.output;
  const std::set<std::string> names = same_files_from_both(disc.layouts());
  ASSERT_EQ(names.size(), extracted_by_tools.size());
  for (const auto& [name, tool_bytes] : extracted_by_tools) {
    EXPECT_EQ(read_bytes(raw_out(disc.layouts()) / name), cut_at_end_of_text(tool_bytes)) << name;
  }
}

// cpmrm marks a file's entries deleted and frees its blocks; cpmcp then
// reuses the first free directory slot and the lowest free blocks.
TEST_F(Interop, DeletedFilesAreListedAndRecoveredWhereTheirBlocksSurvive) {
  const std::vector<HostFile> originals = {
      {"0:keep.bin", numbered_bytes(5000, 21), ""},   {"0:first.bin", numbered_bytes(3000, 22), ""},
      {"0:second.bin", numbered_bytes(5000, 23), ""}, {"0:stay.bin", numbered_bytes(4000, 24), ""},
      {"0:last.bin", numbered_bytes(2100, 25), ""},
  };
  CpmDisc disc(40, 1);
  disc.add(originals);
  disc.remove("0:first.bin");
  disc.remove("0:second.bin");
  // Takes FIRST.BIN's slot and blocks, and the first block of SECOND.BIN.
  disc.add(HostFile{"0:new.bin", numbered_bytes(6000, 26), ""});
  disc.remove("0:last.bin");
  disc.finish();

  const std::vector<CpmEntry> entries = disc.entries();
  const std::vector<CpmFile> deleted = directory_files(entries, true);
  std::vector<ListedFile> expected;
  for (const CpmFile& file : deleted) expected.push_back({false, file.name, file.bytes});
  // The deleted entries that the tools left: FIRST.BIN's slot went to NEW.BIN.
  ASSERT_EQ(expected, (std::vector<ListedFile>{{false, "SECOND.BIN", 5120}, {false, "LAST.BIN", 2176}}));
  run_on_both(disc.layouts(), {"DELDIR"}, {});
  for (const std::filesystem::path& image : disc.images()) {
    EXPECT_EQ(listed_files(image.string(), true), expected) << image;
  }

  // DELGET names each block of a deleted file that a live file took back,
  // and that file.
  const std::vector<CpmFile> live = directory_files(entries, false);
  std::string expected_get;
  for (const CpmFile& file : deleted) {
    expected_get += std::string("Getting: ") + (file.read_only ? "*" : " ") + file.display + " (out/" + file.name +
                    ")\n" + reused_block_lines(file, live);
  }
  expected_get += "   Extracted 2 files.\n";
  const RunResult get = run_on_both(disc.layouts(), {"DELGET"}, {"*.*", "out"}, false);
  EXPECT_EQ(get.output, expected_get);
  EXPECT_NE(get.output.find(" is also claimed by  NEW     .BIN\n"), std::string::npos);
  EXPECT_EQ(get.status, 2);
  EXPECT_EQ(same_files_from_both(disc.layouts()), (std::set<std::string>{"SECOND.BIN", "LAST.BIN"}));

  // Every block of a deleted file that no live file took back holds the
  // file's own bytes; LAST.BIN kept all of its blocks.
  std::set<std::int32_t> live_blocks;
  for (const CpmFile& file : live) live_blocks.insert(file.blocks.begin(), file.blocks.end());
  for (const CpmFile& file : deleted) {
    SCOPED_TRACE(file.name);
    const auto original = std::find_if(originals.begin(), originals.end(), [&](const HostFile& host) {
      return upper_case(host.cpm_name) == "0:" + file.name;
    });
    ASSERT_NE(original, originals.end());
    const std::vector<std::uint8_t> recovered = read_bytes(raw_out(disc.layouts()) / file.name);
    ASSERT_EQ(recovered.size(),
              static_cast<std::size_t>(padded_to_records(static_cast<std::int32_t>(original->bytes.size()))));
    std::size_t surviving = 0;
    for (std::size_t k = 0; k < file.blocks.size(); ++k) {
      if (live_blocks.count(file.blocks[k]) != 0) continue;
      ++surviving;
      const std::size_t start = k * 2048;
      if (start >= original->bytes.size()) break;
      const std::size_t end = std::min(start + 2048, original->bytes.size());
      EXPECT_TRUE(std::equal(original->bytes.begin() + static_cast<std::ptrdiff_t>(start),
                             original->bytes.begin() + static_cast<std::ptrdiff_t>(end),
                             recovered.begin() + static_cast<std::ptrdiff_t>(start)))
          << "block " << file.blocks[k];
    }
    EXPECT_GT(surviving, 0u);
  }
}

TEST_F(Interop, MapShowsEachFilesBlocksUnderItsNumber) {
  for (const Geometry& geometry : geometries()) {
    SCOPED_TRACE(std::to_string(geometry.tracks) + " tracks");
    CpmDisc disc(geometry.tracks, 1);
    disc.add(standard_files());
    disc.add(geometry.extra_files);
    // A hole in the allocation: a later file takes the lowest free blocks.
    disc.remove("0:exact.bin");
    disc.add(HostFile{"0:filler.bin", numbered_bytes(5000, 8), ""});
    disc.finish();
    const std::vector<CpmFile> files = directory_files(disc.entries(), false);
    ASSERT_EQ(files.size(), disc.cpmls().size()) << "the test's reader and cpmls disagree";

    const RunResult map = run_on_both(disc.layouts(), {"MAP"}, {});
    EXPECT_EQ(map.status, 0);
    for (const std::filesystem::path& image : disc.images()) {
      EXPECT_EQ(block_owners(image.string()), expected_owners(files, geometry.data_blocks)) << image;
    }
  }
}

TEST_F(Interop, CompOfTheRawAndTheDskOfOneDiscFindsNothingDifferent) {
  for (const Geometry& geometry : geometries()) {
    SCOPED_TRACE(std::to_string(geometry.tracks) + " tracks");
    CpmDisc disc(geometry.tracks, 1);
    put_standard_files(disc, geometry);
    const std::string expected = comp_same_report(directory_files(disc.entries(), false));
    for (const auto& [first, second] :
         {std::pair{disc.raw(), disc.dsk()}, std::pair{disc.dsk(), disc.raw()},
          std::pair{disc.standard(), disc.raw()}, std::pair{disc.dsk(), disc.standard()}}) {
      const RunResult comp = run_korlix({"COMP", first.string(), second.string()});
      EXPECT_EQ(comp.output, expected);
      EXPECT_EQ(comp.status, 0);
    }
  }
}

TEST_F(Interop, CompFindsTheOneChangedPieceBetweenTwoToolDiscs) {
  std::vector<HostFile> files = standard_files();
  CpmDisc original(40, 1);
  original.add(files);
  original.finish();
  files[2].bytes[20000] ^= 0xFF;  // large.dat, in its second extent
  CpmDisc changed(40, 1);
  changed.add(files);
  changed.finish();

  // The piece is the 512 bytes that hold byte 20000, in the tenth block of
  // the file; it lies at the same place on both discs.
  const std::vector<CpmFile> files_on_disc = directory_files(original.entries(), false);
  const auto large = std::find_if(files_on_disc.begin(), files_on_disc.end(),
                                  [](const CpmFile& file) { return file.name == "LARGE.DAT"; });
  ASSERT_NE(large, files_on_disc.end());
  const std::int32_t sector = large->blocks.at(19968 / 2048) * 4 + (19968 % 2048) / 512;
  char place[32];
  std::snprintf(place, sizeof place, "%02d/%02d", sector / 10 + 2, sector % 10);
  std::string expected = comp_same_report(files_on_disc);
  const std::string same_line = " +  LARGE   .DAT  is the same\n";
  const std::size_t at = expected.find(same_line);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, same_line.size(),
                   " +  LARGE   .DAT  is different\n   - Difference at file offset 19968 (Track/Sector " +
                       std::string(place) + " and " + place + ")\n");

  for (const std::filesystem::path& image : {changed.dsk(), changed.standard()}) {
    const RunResult comp = run_korlix({"COMP", original.raw().string(), image.string()});
    EXPECT_EQ(comp.output, expected) << image;
  }
}

// On a two-sided disc the DOS reads the directory from cylinder 2 (linear
// tracks 4 and 5), while block 0 begins on linear track 2, where cpmtools put
// its directory. Such a disc cannot be right for both; KORLIX must still read
// whatever lies there safely and say what it found.
TEST_F(Interop, TwoSidedToolDiscsAreReadSafely) {
  const std::vector<std::vector<HostFile>> contents = {
      // Nothing was written where KORLIX looks: 64 entries of zero bytes.
      {{"0:small.txt", text_bytes("small\n"), ""}},
      // File data there, taken for directory entries with wild names, record
      // counts and block numbers far beyond the disc.
      {{"0:noise.bin", numbered_bytes(60000, 31), ""}, {"0:more.bin", numbered_bytes(300000, 32), ""}},
  };
  // Every listing and extraction ends with its count, whatever it found.
  const std::regex count_line(R"(   (No files found|\d+ files? found|Extracted \d+ files?)\.)");
  for (std::size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE("disc " + std::to_string(i));
    CpmDisc disc(80, 2);
    disc.add(contents[i]);
    disc.finish();
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> commands = {
        {{"DIR"}, {}},
        {{"DELDIR"}, {}},
        {{"MAP"}, {}},
        {{"GET"}, {"*.*", "out"}},
        {{"DELGET"}, {"*.*", "out"}},
        {{"-text", "GET"}, {"*.*", "out"}},
    };
    for (const auto& [before_image, after_image] : commands) {
      SCOPED_TRACE(before_image.back());
      const RunResult run = run_on_both(disc.layouts(), before_image, after_image, false);
      EXPECT_TRUE(run.status == 0 || run.status == 2) << run.status;
      ASSERT_FALSE(run.output.empty());
      ASSERT_EQ(run.output.back(), '\n');
      if (before_image.back() == "MAP") {
        EXPECT_EQ(block_owners(disc.raw().string()).size(), 390u) << "80 tracks on two sides";
      } else {
        EXPECT_TRUE(std::regex_match(output_lines(run.output).back(), count_line)) << run.output;
      }
    }
    for (const std::filesystem::path& image : {disc.dsk(), disc.standard()}) {
      const RunResult comp = run_korlix({"COMP", disc.raw().string(), image.string()});
      EXPECT_EQ(comp.output.find("different"), std::string::npos) << comp.output;
      EXPECT_EQ(comp.errors, "");
    }
  }
}

// The files PUT puts for the tools to read: part and whole records, a
// file of several extents, exactly one full extent, and none at all.
const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& put_files() {
  static const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"readme.txt", text_bytes(std::string(299, 'r') + "\n")},
      {"exact.bin", numbered_bytes(1024, 1)},
      {"large.dat", numbered_bytes(40000, 2)},
      {"full.ext", numbered_bytes(16384, 3)},
      {"empty.dat", {}},
      {"game.com", numbered_bytes(65536, 4)},
  };
  return files;
}

// Discs made by NEW and PUT, in both layouts (the DSK one turned into RAW
// by dsktrans, the tools' way in): cpmls lists every file put with its
// size in whole records, and cpmcp copies out each as its bytes and the
// 0x1A filling its last record.
TEST_F(Interop, CpmtoolsListsAndCopiesOutWhatPutPutOnTheDisc) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "RAW" : "DSK");
    ToolFolder tools;
    std::filesystem::create_directory(tools / "in");
    for (const auto& [name, bytes] : put_files()) write_bytes(tools / "in" / name, bytes);
    ASSERT_EQ(run_korlix({"NEW", "blank.dsk"}, tools.path()).status, 0);
    std::vector<std::string> put = {"PUT", "blank.dsk", "in", raw ? "new.img" : "new.dsk"};
    if (raw) put.insert(put.begin(), "-raw");
    const RunResult made = run_korlix(put, tools.path());
    ASSERT_EQ(made.status, 0) << made.output;
    if (!raw) {
      ASSERT_EQ(tools.to_raw("new.dsk", "new.img", 40, 1).status, 0) << tools.log();
    }
    std::vector<std::uint8_t> padded = read_bytes(tools / "new.img");
    ASSERT_EQ(padded.size(), 40 * TRACK_BYTES);
    padded.resize(160 * TRACK_BYTES, 0xE5);
    write_bytes(tools / CpmDisc::TOOL_IMAGE, padded);

    const ToolResult cpmls = tools.cpm({"cpmls", "-l", CpmDisc::TOOL_IMAGE});
    ASSERT_EQ(cpmls.status, 0) << tools.log();
    std::map<std::string, std::int32_t> listed;
    for (const CpmlsFile& file : parse_cpmls(cpmls.output)) listed[file.name] = file.bytes;
    std::map<std::string, std::int32_t> expected;
    for (const auto& [name, bytes] : put_files()) {
      expected[upper_case(name)] = padded_to_records(static_cast<std::int32_t>(bytes.size()));
    }
    EXPECT_EQ(listed, expected) << cpmls.output;

    std::filesystem::create_directory(tools / "cpm");
    ASSERT_EQ(tools.cpm({"cpmcp", CpmDisc::TOOL_IMAGE, "0:*", "cpm/"}).status, 0) << tools.log();
    for (const auto& [name, bytes] : put_files()) {
      std::vector<std::uint8_t> filled = bytes;
      filled.resize(static_cast<std::size_t>(padded_to_records(static_cast<std::int32_t>(bytes.size()))), 0x1A);
      EXPECT_EQ(read_bytes(tools / "cpm" / name), filled) << name;
    }
  }
}

// Every COPY of a tool-made disc, from each layout (the standard DSK one
// too) to each, in each geometry a RAW dump holds: dsktrans reads each DSK copy back to the
// disc's RAW bytes and reads each RAW copy, which holds those bytes itself.
// So RAW to DSK to RAW gives the original bytes back.
TEST_F(Interop, DsktransReadsEveryCopy) {
  for (const auto& [tracks, sides] : {std::pair{40, 1}, std::pair{80, 1}, std::pair{80, 2}}) {
    SCOPED_TRACE(std::to_string(tracks) + " tracks, " + std::to_string(sides) + " side(s)");
    CpmDisc disc(tracks, sides);
    disc.add(standard_files());
    disc.finish();
    const ToolFolder& tools = disc.folder();
    const std::vector<std::uint8_t> original = read_bytes(disc.raw());
    for (const std::string source : {CpmDisc::RAW_IMAGE, CpmDisc::DSK_IMAGE, CpmDisc::STANDARD_IMAGE}) {
      for (const bool raw : {false, true}) {
        SCOPED_TRACE(source + (raw ? " to RAW" : " to DSK"));
        const std::string copy = raw ? "copy.img" : "copy.dsk";
        std::filesystem::remove(tools / copy);
        std::filesystem::remove(tools / "back.img");
        std::filesystem::remove(tools / "back.dsk");
        std::vector<std::string> words = {"COPY", source, copy};
        if (raw) words.insert(words.begin(), "-raw");
        const RunResult made = run_korlix(words, tools.path());
        ASSERT_EQ(made.status, 0) << made.output;
        if (raw) {
          EXPECT_EQ(read_bytes(tools / copy), original);
          EXPECT_EQ(tools.to_dsk(copy, "back.dsk", tracks, sides).status, 0) << tools.log();
        } else {
          ASSERT_EQ(tools.to_raw(copy, "back.img", tracks, sides).status, 0) << tools.log();
          EXPECT_EQ(read_bytes(tools / "back.img"), original);
        }
      }
    }
    ASSERT_EQ(run_korlix({"COPY", CpmDisc::RAW_IMAGE, "there.dsk"}, tools.path()).status, 0);
    ASSERT_EQ(run_korlix({"-raw", "COPY", "there.dsk", "back_again.img"}, tools.path()).status, 0);
    EXPECT_EQ(read_bytes(tools / "back_again.img"), original);
  }
}

// Every MERGE into DSK, in each geometry a RAW dump holds, read by
// dsktrans: reads of a tool-made disc (the tools' own DSK, a RAW dump with a
// sector filled with zeros, a DSK copy with sectors recorded with a read
// error and one left out) merge into a DSK that dsktrans reads back to the
// disc's bytes. A merge that keeps a sector with a read error is read by
// dsktrans to the same sectors as far as that sector, where it stops as at
// any data error.
TEST_F(Interop, DsktransReadsEveryMergedImage) {
  for (const auto& [tracks, sides] : {std::pair{40, 1}, std::pair{80, 1}, std::pair{80, 2}}) {
    SCOPED_TRACE(std::to_string(tracks) + " tracks, " + std::to_string(sides) + " side(s)");
    CpmDisc disc(tracks, sides);
    disc.add(standard_files());
    disc.finish();
    const ToolFolder& tools = disc.folder();
    const std::vector<std::uint8_t> original = read_bytes(disc.raw());
    ASSERT_EQ(run_korlix({"COPY", CpmDisc::RAW_IMAGE, "copy.dsk"}, tools.path()).status, 0);
    std::vector<std::uint8_t> damaged = read_bytes(tools / "copy.dsk");
    dsk_set_sector_status(damaged, 2, 0, 0x20, 0x20);
    dsk_set_sector_status(damaged, 5, 3, 0x20, 0x20);
    dsk_drop_sector(damaged, 7, 9);
    write_bytes(tools / "damaged.dsk", damaged);
    std::vector<std::uint8_t> filled = original;
    std::fill_n(filled.begin() + (5 * 10 + 3) * 512, 512, 0);
    write_bytes(tools / "filled.img", filled);

    const RunResult mended =
        run_korlix({"MERGE", "damaged.dsk", "filled.img", CpmDisc::DSK_IMAGE, "mended.dsk"}, tools.path());
    ASSERT_EQ(mended.status, 0) << mended.output;
    ASSERT_EQ(tools.to_raw("mended.dsk", "mended.img", tracks, sides).status, 0) << tools.log();
    EXPECT_EQ(read_bytes(tools / "mended.img"), original);

    // Track 05, sector 03 rests on the read error and the fill alone.
    const RunResult kept = run_korlix({"MERGE", "damaged.dsk", "filled.img", "kept.dsk"}, tools.path());
    ASSERT_EQ(kept.status, 2) << kept.output;
    tools.to_raw("kept.dsk", "kept.img", tracks, sides);
    const std::vector<std::uint8_t> read_back = read_bytes(tools / "kept.img");
    const std::size_t sound_part = (5 * 10 + 3) * 512;
    ASSERT_GE(read_back.size(), sound_part) << tools.log();
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(sound_part),
                           read_back.begin()));
  }
}

}  // namespace
}  // namespace korlix::testing
