// KORLIX on dumps of real Einstein discs, each as a RAW dump and as an
// extended DSK of the same sectors. $KORLIX_DISCS names the folder that
// holds them; the tests skip when it is not set. What they check comes from
// the directory bytes read here, from the facts known about each disc, and
// from cpmtools where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/both_layouts.h"
#include "tests/support/copied_disc.h"
#include "tests/support/cpm_disc.h"
#include "tests/support/einstein_facts.h"
#include "tests/support/folder_names.h"
#include "tests/support/korlix_output.h"
#include "tests/support/run_korlix.h"
#include "tests/support/tool_folder.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// What is known of each disc beforehand, from the notes kept with the dumps.
struct RealDiscFacts {
  const char* name;             // <name>.img (RAW) and <name>.dsk
  std::size_t files;            // live files
  std::size_t live_entries;     // entries of those files
  std::size_t deleted_entries;  // entries marked deleted (not the never-used slots)
};

constexpr RealDiscFacts REAL_DISCS[] = {
    {"sad", 41, 41, 0},
    {"spoon_gang", 10, 17, 22},
};

class RealDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* setting = std::getenv("KORLIX_DISCS");
    if (setting == nullptr || *setting == '\0') {
      GTEST_SKIP() << "KORLIX_DISCS is not set: point it at the folder of real Einstein disc dumps "
                      "(sad.img, sad.dsk, spoon_gang.img, spoon_gang.dsk) to run these tests";
    }
    folder_ = setting;
    for (const RealDiscFacts& disc : REAL_DISCS) {
      for (const char* extension : {".img", ".dsk"}) {
        ASSERT_TRUE(fs::exists(image(disc, extension)))
            << "KORLIX_DISCS=" << folder_ << " lacks " << disc.name << extension;
      }
    }
  }

  fs::path image(const RealDiscFacts& disc, const char* extension) const {
    return folder_ / (std::string(disc.name) + extension);
  }
  BothLayouts layouts(const RealDiscFacts& disc) const {
    return {image(disc, ".img"), image(disc, ".dsk"), work_.path(), {}};
  }

  // The disc's directory, read here from the RAW dump, checked against the
  // facts so that every later comparison stands on known ground.
  std::vector<CpmEntry> entries(const RealDiscFacts& disc) const {
    const std::vector<CpmEntry> all = read_directory(read_bytes(image(disc, ".img")));
    const auto live = std::count_if(all.begin(), all.end(),
                                    [](const CpmEntry& entry) { return entry.user != UNUSED_USER; });
    const auto deleted = std::count_if(all.begin(), all.end(), deleted_slot);
    EXPECT_EQ(static_cast<std::size_t>(live), disc.live_entries);
    EXPECT_EQ(static_cast<std::size_t>(deleted), disc.deleted_entries);
    EXPECT_EQ(directory_files(all, false).size(), disc.files);
    return all;
  }

  fs::path folder_;
  ScratchDir work_;
};

std::vector<ListedFile> listing_of(const std::vector<CpmFile>& files) {
  std::vector<ListedFile> listing;
  for (const CpmFile& file : files) listing.push_back({file.read_only, file.name, file.bytes});
  return listing;
}

std::string count_line(std::size_t count) {
  if (count == 0) return "   No files found.\n";
  if (count == 1) return "   1 file found.\n";
  return "   " + std::to_string(count) + " files found.\n";
}

// What DELGET prints for the deleted files of a disc into "out": each
// file's line, and under it the blocks that live files took over since.
std::string delget_report(const std::vector<CpmEntry>& entries) {
  const std::vector<CpmFile> live = directory_files(entries, false);
  const std::vector<CpmFile> deleted = directory_files(entries, true);
  std::string report;
  for (const CpmFile& file : deleted) {
    report += std::string("Getting: ") + (file.read_only ? "*" : " ") + file.display + " (out/" + file.name + ")\n" +
              reused_block_lines(file, live);
  }
  if (deleted.empty()) return report + "   No files found.\n";
  return report + "   Extracted " + std::to_string(deleted.size()) + (deleted.size() == 1 ? " file.\n" : " files.\n");
}

// Every command on both layouts: no reader warning, the same output and the
// same files from each. DELGET names the blocks of deleted files that live
// files took over since, and fails the run for them.
TEST_F(RealDisc, EveryCommandRunsWithoutWarningsAndBothLayoutsAgree) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> commands = {
      {{"DIR"}, {}},
      {{"DELDIR"}, {}},
      {{"MAP"}, {}},
      {{"GET"}, {"*.*", "out"}},
      {{"-text", "GET"}, {"*.*", "out"}},
      {{"DELGET"}, {"*.*", "out"}},
      {{"-text", "DELGET"}, {"*.*", "out"}},
  };
  for (const RealDiscFacts& disc : REAL_DISCS) {
    for (const auto& [before_image, after_image] : commands) {
      SCOPED_TRACE(std::string(disc.name) + " " + before_image.front() + " " + before_image.back());
      const bool delget = before_image.back() == "DELGET";
      const RunResult run = run_on_both(layouts(disc), before_image, after_image, !delget);
      if (delget) {
        const std::string expected = delget_report(entries(disc));
        EXPECT_EQ(run.output, expected);
        EXPECT_EQ(run.status, expected.find("\n  + ") != std::string::npos ? 2 : 0);
      } else {
        EXPECT_EQ(run.status, 0) << run.output;
      }
      same_files_from_both(layouts(disc));
      clear_outputs(layouts(disc));
    }
  }
}

TEST_F(RealDisc, CompOfTheRawAndTheDskSaysTheSameInEverySection) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    const std::string expected = comp_same_report(directory_files(entries(disc), false));
    const fs::path raw = image(disc, ".img");
    const fs::path dsk = image(disc, ".dsk");
    for (const auto& [first, second] : {std::pair{raw, dsk}, std::pair{dsk, raw}}) {
      const RunResult comp = run_korlix({"COMP", first.string(), second.string()});
      EXPECT_EQ(comp.output, expected);
      EXPECT_EQ(comp.status, 0);
    }
  }
}

TEST_F(RealDisc, DirListsEveryFileWithTheSizeOfItsEntries) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    const std::vector<CpmFile> files = directory_files(entries(disc), false);
    EXPECT_EQ(listed_files(image(disc, ".dsk").string(), false), listing_of(files));
    const RunResult listing = run_korlix({"DIR", image(disc, ".dsk").string()});
    EXPECT_TRUE(listing.output.ends_with(count_line(files.size()))) << listing.output;
  }
}

TEST_F(RealDisc, MapShowsEachFilesBlocksUnderItsNumber) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    const std::vector<CpmFile> files = directory_files(entries(disc), false);
    EXPECT_EQ(block_owners(image(disc, ".dsk").string()), expected_owners(files, 95))
        << "40 tracks, one side";
  }
}

// The sectors whose Track-Info entries in a DSK image of 40 tracks of ten
// 512-byte sectors record a read error (ST1 & 0x25 or ST2 & 0x21).
std::size_t sectors_recorded_with_errors(const std::vector<std::uint8_t>& dsk) {
  std::size_t flagged = 0;
  for (std::size_t track = 0; track < 40; ++track) {
    const std::size_t track_info = 256 + track * (256 + TRACK_BYTES);
    for (std::size_t entry = track_info + 24; entry < track_info + 24 + 80 && entry + 5 < dsk.size();
         entry += 8) {
      if ((dsk[entry + 4] & 0x25) != 0 || (dsk[entry + 5] & 0x21) != 0) ++flagged;
    }
  }
  return flagged;
}

// Neither DSK image records a read error (the disc that spoon_gang was
// dumped from had bad sectors, but nothing in its images marks them), and
// their entries place every block of every file in the data area (blocks 1
// to 94 of a 40-track disc) and no block in two files; both are read here.
// So CHECK finds every file sound, the same in both layouts.
TEST_F(RealDisc, CheckFindsEveryFileSound) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    EXPECT_EQ(sectors_recorded_with_errors(read_bytes(image(disc, ".dsk"))), 0u);
    const std::vector<CpmFile> files = directory_files(entries(disc), false);
    std::map<std::int32_t, std::string> owners;
    std::string report;
    for (const CpmFile& file : files) {
      for (std::size_t slot = 0; slot * 2048 < static_cast<std::size_t>(file.bytes); ++slot) {
        const std::int32_t block = file.blocks[slot];
        EXPECT_TRUE(block >= 1 && block <= 94) << file.name << " names block " << block;
        EXPECT_TRUE(owners.emplace(block, file.name).second) << file.name << " shares block " << block;
      }
      report += sound_file_line(file);
    }
    report += "   " + std::to_string(files.size()) + " files checked, 0 damaged.\n";
    for (const auto& [extension, layout] :
         {std::pair{".img", "RAW disc dump"}, std::pair{".dsk", "extended .DSK format"}}) {
      const RunResult check = run_korlix({"CHECK", image(disc, extension).string()});
      EXPECT_EQ(check.output,
                std::string(" + Disc image 40 track, single sided (") + layout + ")\n" + report);
      EXPECT_EQ(check.status, 0);
    }
  }
}

// GET copies each file to the length that its entries record (the sum of
// rc x 128; a file without records is an empty PC file). With -text each
// copy is the binary copy up to its first 0x1A.
TEST_F(RealDisc, GetRecoversEachFileAtTheLengthOfItsEntries) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    const std::vector<CpmFile> files = directory_files(entries(disc), false);
    fs::create_directories(work_ / "binary");
    fs::create_directories(work_ / "text");
    run_korlix({"GET", image(disc, ".dsk").string(), "*.*", "binary"}, work_.path());
    run_korlix({"-text", "GET", image(disc, ".dsk").string(), "*.*", "text"}, work_.path());

    std::set<std::string> expected_names;
    for (const CpmFile& file : files) {
      SCOPED_TRACE(file.name);
      expected_names.insert(file.name);
      const std::vector<std::uint8_t> binary = read_bytes(work_ / "binary" / file.name);
      EXPECT_EQ(binary.size(), static_cast<std::size_t>(file.bytes));
      const std::vector<std::uint8_t> text = read_bytes(work_ / "text" / file.name);
      const auto end_of_text = std::find(binary.begin(), binary.end(), std::uint8_t{0x1A});
      EXPECT_EQ(text, std::vector<std::uint8_t>(binary.begin(), end_of_text));
    }
    EXPECT_EQ(folder_names(work_ / "binary"), expected_names);
    EXPECT_EQ(folder_names(work_ / "text"), expected_names);
    fs::remove_all(work_ / "binary");
    fs::remove_all(work_ / "text");
  }
}

TEST_F(RealDisc, DeldirAndDelgetFindTheDeletedEntriesThatAreThere) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    // A deleted extent 0 entry names a deleted file; deleted later extents
    // join the file of their name, or none when its first extent is gone.
    const std::vector<CpmFile> deleted = directory_files(entries(disc), true);
    EXPECT_EQ(listed_files(image(disc, ".img").string(), true), listing_of(deleted));
    const RunResult listing = run_korlix({"DELDIR", image(disc, ".img").string()});
    EXPECT_TRUE(listing.output.ends_with(count_line(deleted.size()))) << listing.output;

    fs::create_directories(work_ / "deleted");
    run_korlix({"DELGET", image(disc, ".img").string(), "*.*", "deleted"}, work_.path());
    std::set<std::string> expected_names;
    for (const CpmFile& file : deleted) {
      expected_names.insert(file.name);
      EXPECT_EQ(fs::file_size(work_ / "deleted" / file.name), static_cast<std::uintmax_t>(file.bytes))
          << file.name;
    }
    EXPECT_EQ(folder_names(work_ / "deleted"), expected_names);
    fs::remove_all(work_ / "deleted");
  }
}

// Each dump copied into each layout: a sound disc loses nothing, and every
// reading command prints on the copy what it prints on the dump.
TEST_F(RealDisc, CopiesInBothLayoutsReadAsTheOriginal) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    for (const char* extension : {".img", ".dsk"}) {
      for (const bool raw : {false, true}) {
        SCOPED_TRACE(std::string(disc.name) + extension + (raw ? " to RAW" : " to DSK"));
        const std::string copy = raw ? "copy.img" : "copy.dsk";
        fs::remove(work_ / copy);
        const RunResult made = copy_disc(image(disc, extension), copy, raw, work_.path());
        EXPECT_EQ(made.output, std::string(" + Disc image 40 track, single sided (") +
                                   (raw ? "RAW disc dump" : "extended .DSK format") + ")\n");
        EXPECT_EQ(made.status, 0);
        expect_copy_prints_the_same(image(disc, extension), copy, work_.path());
      }
    }
  }
}

// The "Merged" line of a MERGE run's output, or nothing.
std::string merged_count_line(const std::string& output) {
  const std::size_t start = output.find("   Merged ");
  if (start == std::string::npos) return {};
  return output.substr(start, output.find('\n', start) + 1 - start);
}

// The RAW and the DSK of one read count once, in either order; copies of
// the DSK with damage at different places (sectors recorded with a read
// error, sectors left out, a RAW dump with sectors filled with zeros)
// merge back to the original's sectors, every file whole, status 0.
TEST_F(RealDisc, MergeCountsTheTwoLayoutsOnceAndMendsDamagedCopies) {
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    const fs::path raw = image(disc, ".img");
    const fs::path dsk = image(disc, ".dsk");
    for (const auto& [first, second] : {std::pair{raw, dsk}, std::pair{dsk, raw}}) {
      fs::remove(work_ / "same.img");
      const RunResult merged =
          run_korlix({"MERGE", first.string(), second.string(), "same.img"}, work_.path());
      EXPECT_NE(merged.output.find("  + Read 2 holds the same sectors as read 1: it counts once\n"),
                std::string::npos);
      EXPECT_EQ(
          merged_count_line(merged.output),
          "   Merged 1 reads of 400 sectors: 400 sound in every read, 0 mended, 0 contested, 0 unconfirmed, "
          "0 with a read error, 0 missing.\n");
      EXPECT_EQ(merged.status, 0);
      EXPECT_EQ(read_bytes(work_ / "same.img"), read_bytes(raw));
    }
    Bytes flagged = read_bytes(dsk);
    for (const auto& [track, sector] : {std::pair{2, 0}, {10, 3}, {20, 7}}) {
      dsk_set_sector_status(flagged, track, sector, 0x20, 0x20);
    }
    Bytes dropped = read_bytes(dsk);
    for (const auto& [track, sector] : {std::pair{3, 1}, {15, 5}, {25, 9}})
      dsk_drop_sector(dropped, track, sector);
    Bytes filled = read_bytes(raw);
    for (const auto& [track, sector] : {std::pair{4, 2}, {12, 6}, {30, 8}}) {
      std::fill_n(filled.begin() + (track * 10 + sector) * 512, 512, 0);
    }
    write_bytes(work_ / "flagged.dsk", flagged);
    write_bytes(work_ / "dropped.dsk", dropped);
    write_bytes(work_ / "filled.img", filled);
    for (const char* merged_name : {"mended.img", "mended.dsk"}) {
      const RunResult merged =
          run_korlix({"MERGE", "flagged.dsk", "dropped.dsk", "filled.img", merged_name}, work_.path());
      EXPECT_EQ(
          merged_count_line(merged.output),
          "   Merged 3 reads of 400 sectors: 391 sound in every read, 9 mended, 0 contested, 0 unconfirmed, "
          "0 with a read error, 0 missing.\n");
      EXPECT_EQ(merged.output.find("DAMAGED"), std::string::npos);
      EXPECT_EQ(merged.status, 0) << merged.output;
    }
    EXPECT_EQ(read_bytes(work_ / "mended.img"), read_bytes(raw));
    const RunResult back = copy_disc(work_ / "mended.dsk", "mended_back.img", true, work_.path());
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(read_bytes(work_ / "mended_back.img"), read_bytes(raw));
    for (const char* name :
         {"flagged.dsk", "dropped.dsk", "filled.img", "mended.img", "mended.dsk", "mended_back.img"})
      fs::remove(work_ / name);
  }
}

// A dump with a sector recorded with a read error and one missing (the
// damaged sample disc), merged with a RAW copy of itself whose flagged
// sector is zero-filled: neither sector becomes sound.
TEST_F(RealDisc, MergeNeverTrustsAFlaggedSectorThatNoReadConfirms) {
  const fs::path damaged = fs::path(KORLIX_SAMPLE_DIR) / "damaged.dsk";
  ASSERT_EQ(copy_disc(damaged, "damaged.img", true, work_.path()).status, 2);
  Bytes filled = read_bytes(work_ / "damaged.img");
  std::fill_n(filled.begin() + (2 * 10 + 8) * 512, 512, 0);
  write_bytes(work_ / "filled.img", filled);
  const RunResult merged = run_korlix({"MERGE", damaged.string(), "filled.img", "merged.dsk"}, work_.path());
  EXPECT_NE(merged.output.find(
                "  + Track 02, sector 08 is sound in no read: taken with its read error from read 1\n"),
            std::string::npos);
  EXPECT_NE(merged.output.find(
                "  + Track 04, sector 01 rests on copies that do not confirm it: taken from read 2\n"),
            std::string::npos);
  EXPECT_EQ(merged_count_line(merged.output),
            "   Merged 2 reads of 400 sectors: 398 sound in every read, 0 mended, 0 contested, "
            "1 unconfirmed, 1 with a read error, 0 missing.\n");
  EXPECT_EQ(merged.status, 2);
}

// PUT takes a never-used entry before a deleted file's, and blocks no
// deleted entry names while there are any. spoon_gang has 25 never-used
// entries, but its three free blocks (0x54, 0x5d, 0x5e) are all named by
// deleted entries: a file of one block takes 0x54, which the deleted
// STAGE2.BAK (an extent 1 with no extent 0) and TITLE.BAK name, and each
// is told once. sad has no deleted entry, so nothing is written over.
TEST_F(RealDisc, PutWritesOverADeletedFileOnlyWhenNoOtherRoomIsLeft) {
  write_bytes(work_ / "h.txt", std::vector<std::uint8_t>{'h', 'i', '\n'});
  const std::string put_lines = "Putting:  H       .TXT (h.txt)\n   Put 1 file.\n";
  const std::map<std::string, std::string> over = {
      {"spoon_gang",
       " + Writing over the deleted file  STAGE2  .BAK\n + Writing over the deleted file  TITLE   .BAK\n"},
      {"sad", ""},
  };
  for (const RealDiscFacts& disc : REAL_DISCS) {
    for (const char* extension : {".img", ".dsk"}) {
      SCOPED_TRACE(std::string(disc.name) + extension);
      fs::remove(work_ / "new.dsk");
      const std::string source = image(disc, extension).string();
      const RunResult put = run_korlix({"PUT", source, "h.txt", "new.dsk"}, work_.path());
      EXPECT_EQ(put.output, std::string(" + Disc image 40 track, single sided (extended .DSK format)\n") +
                                over.at(disc.name) + put_lines);
      EXPECT_EQ(put.status, 0);
      // The entry taken was never used: every deleted file is still listed.
      EXPECT_EQ(run_korlix({"DELDIR", "new.dsk"}, work_.path()).output,
                run_korlix({"DELDIR", source}, work_.path()).output);
    }
  }
  const RunResult json = run_korlix({"-json", "PUT", image(REAL_DISCS[1], ".dsk").string(), "h.txt", "j.dsk"},
                                    work_.path());
  EXPECT_NE(json.output.find(R"("overwritten":[{"name":"STAGE2","ext":"BAK","name_hex":"00535441474532202042414b"},)"
                             R"({"name":"TITLE","ext":"BAK","name_hex":"005449544c4520202042414b"}])"),
            std::string::npos)
      << json.output;
  EXPECT_NE(json.output.find(R"("blocks":[84],"entries":[39])"), std::string::npos) << json.output;
}

// cpmtools reads the same discs through the 160-track diskdef (see
// tests/support/tool_folder.cc) from a copy padded to 160 tracks. These discs
// leave byte 13 of their entries 0, so cpmtools counts whole records too
// and its copies must equal KORLIX's byte for byte.
TEST_F(RealDisc, CpmtoolsListsAndCopiesTheSameFiles) {
  const std::string missing = missing_tools_message();
  if (!missing.empty()) GTEST_SKIP() << missing;
  for (const RealDiscFacts& disc : REAL_DISCS) {
    SCOPED_TRACE(disc.name);
    ToolFolder tools;
    std::vector<std::uint8_t> padded = read_bytes(image(disc, ".img"));
    padded.resize(160 * TRACK_BYTES, 0xE5);
    write_bytes(tools / CpmDisc::TOOL_IMAGE, padded);

    // cpmls and the directory read here agree on names and sizes; DIR then
    // lists the same names.
    const ToolResult cpmls = tools.cpm({"cpmls", "-l", CpmDisc::TOOL_IMAGE});
    ASSERT_EQ(cpmls.status, 0) << tools.log();
    std::map<std::string, std::int32_t> sizes_by_tools;
    for (const CpmlsFile& file : parse_cpmls(cpmls.output)) sizes_by_tools[file.name] = file.bytes;
    std::map<std::string, std::int32_t> sizes_from_entries;
    for (const CpmFile& file : directory_files(entries(disc), false))
      sizes_from_entries[file.name] = file.bytes;
    EXPECT_EQ(sizes_by_tools, sizes_from_entries);
    std::set<std::string> listed_by_korlix;
    for (const ListedFile& file : listed_files(image(disc, ".dsk").string(), false)) {
      listed_by_korlix.insert(file.name);
    }
    std::set<std::string> listed_by_tools;
    for (const auto& [name, bytes] : sizes_by_tools) listed_by_tools.insert(name);
    EXPECT_EQ(listed_by_korlix, listed_by_tools);

    fs::create_directories(tools / "cpm");
    fs::create_directories(tools / "korlix");
    ASSERT_EQ(tools.cpm({"cpmcp", CpmDisc::TOOL_IMAGE, "0:*", "cpm/"}).status, 0) << tools.log();
    run_korlix({"GET", image(disc, ".dsk").string(), "*.*", "korlix"}, tools.path());
    const std::set<std::string> copied_by_tools = folder_names(tools / "cpm");
    EXPECT_EQ(copied_by_tools.size(), listed_by_tools.size());
    for (const std::string& tool_name : copied_by_tools) {
      const std::string name = upper_case(tool_name);  // cpmtools writes lower-case names
      EXPECT_EQ(read_bytes(tools / "korlix" / name), read_bytes(tools / "cpm" / tool_name)) << name;
    }
  }
}

// The folder of dumps as one archive: each image's section is what the
// command prints for that image alone, GET's and DELGET's with the folder
// the archive gives the image as destination.
TEST_F(RealDisc, TheFolderOfDumpsAsOneArchiveReadsEachAsAlone) {
  // The dumps in the order of the bytes of their names, and the folder each
  // one's files go to: the second layout of a disc keeps its extension.
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder_)) {
    const std::string name = item.path().lexically_relative(folder_).generic_string();
    const std::string extension = item.path().extension().string();
    if (item.is_regular_file() && (extension == ".dsk" || extension == ".img")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2 * std::size(REAL_DISCS));
  std::set<std::string> folders_given;
  std::vector<std::string> image_folders;
  for (const std::string& name : names) {
    const std::string stem = name.substr(0, name.rfind('.'));
    image_folders.push_back(folders_given.insert(stem).second ? stem : name);
  }
  const std::string archive = folder_.string();
  const std::string shown = archive.back() == '/' ? archive : archive + "/";
  const fs::path alone = work_ / "alone";
  const fs::path whole = work_ / "whole";
  // CHECK's specification that matches on no image fails the run. The
  // deleted files of spoon_gang lie in blocks that live files use now, which
  // DELGET names: those images have errors.
  const std::vector<std::pair<std::vector<std::string>, int>> commands = {
      {{"DIR"}, 0},        {{"DELDIR"}, 0},         {{"MAP"}, 0},
      {{"CHECK"}, 0},      {{"CHECK", "*.src"}, 0}, {{"CHECK", "*.xyz"}, 2},
      {{"GET", "*.*"}, 0}, {{"DELGET", "*.*"}, 2},
  };
  for (const auto& [command, status] : commands) {
    SCOPED_TRACE(command.front() + (command.size() > 1 ? " " + command.back() : ""));
    const bool extracts = command.front() == "GET" || command.front() == "DELGET";
    std::string expected;
    std::size_t with_errors = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::vector<std::string> words = {command.front(), shown + names[i]};
      words.insert(words.end(), command.begin() + 1, command.end());
      if (extracts) words.push_back(alone.string() + "/" + image_folders[i] + "/");
      const RunResult run = run_korlix(words);
      expected += "Image: " + shown + names[i] + "\n" + run.output;
      // An image on which CHECK's specification matched nothing alone is
      // no image with errors.
      const bool unmatched = command.front() == "CHECK" && command.size() > 1 &&
                             run.output.ends_with("   No files found.\n");
      if (run.status == 2 && !unmatched) ++with_errors;
    }
    expected += "   " + std::to_string(names.size()) + " images, " + std::to_string(with_errors) +
                " with errors.\n";
    std::vector<std::string> words = {command.front(), archive};
    words.insert(words.end(), command.begin() + 1, command.end());
    if (extracts) words.push_back(whole.string());
    const RunResult run = run_korlix(words);
    std::string written = run.output;
    // The destinations differ only in their last part.
    for (std::size_t at = written.find(whole.string()); at != std::string::npos;
         at = written.find(whole.string(), at + 1)) {
      written.replace(at, whole.string().size(), alone.string());
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(run.status, status);
    if (extracts) {
      for (const std::string& folder : image_folders) {
        // A disc without deleted files gives DELGET no folder.
        ASSERT_EQ(fs::exists(whole / folder), fs::exists(alone / folder)) << folder;
        if (!fs::exists(alone / folder)) continue;
        EXPECT_EQ(folder_names(whole / folder), folder_names(alone / folder)) << folder;
        for (const std::string& file : folder_names(alone / folder)) {
          EXPECT_EQ(read_bytes(whole / folder / file), read_bytes(alone / folder / file))
              << folder << "/" << file;
        }
      }
      EXPECT_EQ(folder_names(whole), folder_names(alone));
      fs::remove_all(whole);
      fs::remove_all(alone);
    }
  }
}

}  // namespace
}  // namespace korlix::testing
