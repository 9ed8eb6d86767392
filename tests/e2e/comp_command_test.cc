// COMP and COMPARE, run through the built binary over discs made in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/case_labels.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The fixed report lines of the sections ahead of the file section. A test spells out only the
// section it is about and takes the others from here, so a change of wording in COMP's report is
// made in one place.
const std::string SAME_GEOMETRY = " + Image files have same number of tracks/sectors\n";
const std::string SAME_DOS_SECTORS = " + Image files contain same DOS sectors\n";
const std::string SAME_DIRECTORY = " + Image contains the same directory\n";
// The order is the order in which COMP prints its sections: geometry, DOS sectors, directory. It
// must stay below the three strings it joins, because constants at namespace scope are initialised
// in the order of their definition.
const std::string ALL_SAME_UP_TO_FILES = SAME_GEOMETRY + SAME_DOS_SECTORS + SAME_DIRECTORY;

// Fills the system tracks (linear tracks 0 and 1, the first 20 logical
// sectors on one side or on two) so that comparing them means something.
void put_system(DiscBuilder& disc) {
  for (std::int32_t track = 0; track < 2; ++track) {
    for (std::int32_t sector = 0; sector < 10; ++sector) {
      // The seed is the logical sector number, 0 to 19 (track 1, sector 3 gives 13), so each
      // system sector has a seed of its own and a sector read from the wrong place does not go
      // unnoticed.
      const Bytes bytes = numbered_bytes(512, static_cast<std::uint8_t>(track * 10 + sector));
      std::copy(bytes.begin(), bytes.end(), disc.sector(track, sector).begin());
    }
  }
}

// The fixture for all COMP tests. Googletest builds a new one for each test, so images never pass
// from one test to another, but the rows of a table inside one test share the folder and overwrite
// each other's first.dsk and second.dsk.
class CompCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;

  void put(const DiscBuilder& disc, const std::string& name, ImageFormat format = ImageFormat::Dsk) {
    disc.write(scratch / name, format);
  }
  RunResult compare(const std::string& first, const std::string& second) {
    // The run takes place in the scratch folder, so images are given by bare name, and a message
    // that quotes a name can be compared without knowing the folder's path.
    return run_korlix({"COMP", first, second}, scratch.path());
  }
};

// The same contents must compare equal whether they come from a DSK or a raw image, in either
// order, under both command words and in upper or lower case. EMPTY.DAT has no bytes and so no
// blocks to compare: COMP says that it has no filemap, and the status is still 0.
TEST_F(CompCommand, SameDiscInAnyLayoutIsTheSame) {
  DiscBuilder disc;
  put_system(disc);
  disc.add_file(disc_file("A", "COM", numbered_bytes(3000, 1)));
  disc.add_file(disc_file("EMPTY", "DAT", {}));
  disc.add_file(disc_file("README", "TXT", numbered_bytes(100, 2)));
  put(disc, "disc.dsk");
  put(disc, "disc.img", ImageFormat::Raw);
  const std::vector<std::string> runs[] = {
      {"COMP", "disc.dsk", "disc.dsk"},
      {"COMPARE", "disc.dsk", "disc.img"},
      {"comp", "disc.img", "disc.dsk"},
  };
  for (const auto& words : runs) {
    SCOPED_TRACE(joined(words));
    const RunResult result = run_korlix(words, scratch.path());
    EXPECT_EQ(result.output, ALL_SAME_UP_TO_FILES +
                                 " +  A       .COM  is the same\n"
                                 " +  EMPTY   .DAT  cannot locate filemap in directory\n"
                                 " +  README  .TXT  is the same\n");
    EXPECT_EQ(result.status, 0);
  }
}

// The first 20 logical sectors are linear tracks 0 and 1 on one side and
// on two, so discs of different geometry still compare them sector by
// sector, and a geometry difference does not silence that section.
TEST_F(CompCommand, GeometryDifferences) {
  struct Case {
    // The fields ending in 1 describe the first image on the command line, those ending in 2 the
    // second.
    std::int32_t tracks1, sides1, tracks2, sides2;
    bool change_sector_13;
    std::string expected;
  };
  const std::string different = " + Image file is different\n";
  const std::string tracks = "   - Disc images contain differing numbers of tracks\n";
  // A difference in sides is reported as one in sectors, which is why the rows that differ only in
  // sides expect this line and not the one about tracks.
  const std::string sides = "   - Disc images contain differing numbers of sectors\n";
  // The third row differs in both ways and fixes the order of the lines, tracks before sectors.
  // The last row has a geometry difference and a changed system sector together, to show that both
  // are reported.
  const Case cases[] = {
      {40, 1, 40, 2, false, different + sides + SAME_DOS_SECTORS + SAME_DIRECTORY},
      {40, 1, 80, 1, false, different + tracks + SAME_DOS_SECTORS + SAME_DIRECTORY},
      {80, 2, 40, 1, false, different + tracks + sides + SAME_DOS_SECTORS + SAME_DIRECTORY},
      {40, 2, 40, 1, true,
       different + sides + " + DOS sectors are different\n   - DOS sector 13 of 20 is different\n" + SAME_DIRECTORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tracks1) + "/" + std::to_string(c.sides1) + " against " +
                 std::to_string(c.tracks2) + "/" + std::to_string(c.sides2));
    DiscBuilder first(c.tracks1, c.sides1);
    DiscBuilder second(c.tracks2, c.sides2);
    put_system(first);
    put_system(second);
    // Linear track 1, sector 3 is logical sector 1 * 10 + 3 = 13, the number in the expected line.
    // XOR with a value other than zero is sure to change the byte, whatever it held.
    if (c.change_sector_13) second.sector(1, 3)[100] ^= 0xFF;
    put(first, "first.dsk");
    put(second, "second.dsk");
    const RunResult result = compare("first.dsk", "second.dsk");
    EXPECT_EQ(result.output, c.expected);
    // Differences are a result and not a failure, so the status stays 0 even where the report is
    // full of them.
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(CompCommand, OnlyTheFirstTwentySectorsAreDosSectors) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::int32_t, std::int32_t>> changed;  // linear track, sector
    std::string expected;
  };
  const std::string different = " + DOS sectors are different\n";
  // The data area row changes track 2, sector 5, which is logical sector 25. That is past the 20
  // DOS sectors and also past the directory in sectors 0 to 3 of that track, and no file owns it,
  // so no section mentions it.
  const Case cases[] = {
      {"first", {{0, 0}}, different + "   - DOS sector 00 of 20 is different\n"},
      {"two", {{1, 3}, {1, 9}},
       different + "   - DOS sector 13 of 20 is different\n   - DOS sector 19 of 20 is different\n"},
      {"data area", {{2, 5}}, SAME_DOS_SECTORS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DiscBuilder first;
    put_system(first);
    // The copy is taken after the system tracks are filled, so the two discs differ in nothing but
    // the bytes changed below.
    DiscBuilder second = first;
    // Byte 511 is the last of the sector, and a single bit of it is flipped: a comparison that
    // stopped short of the full 512 bytes would miss it.
    for (const auto& [track, sector] : c.changed) second.sector(track, sector)[511] ^= 0x01;
    put(first, "first.dsk");
    put(second, "second.dsk");
    EXPECT_EQ(compare("first.dsk", "second.dsk").output, SAME_GEOMETRY + c.expected + SAME_DIRECTORY);
  }
}

TEST_F(CompCommand, DirectoryDifferences) {
  struct Case {
    const char* label;
    std::vector<DiscFile> files1, files2;
    std::string expected;  // from the directory section on
  };
  const Bytes contents = numbered_bytes(600, 3);
  DiscFile user_one = disc_file("A", "COM", contents);
  // Name and contents stay as they are and only the user number changes. COMP must treat the two
  // as different files, so each is listed as existing on one side only and their contents are not
  // compared.
  user_one.user = 1;
  // Within the section the files found only in image 1 come first, then those found only in image
  // 2. The files common to both are compared after that, so a row without a common name ends with
  // its directory lines.
  const Case cases[] = {
      {"one file each side",
       {disc_file("A", "COM", contents), disc_file("B", "COM", contents)},
       {disc_file("A", "COM", contents), disc_file("C", "COM", contents)},
       " + Directory contents differ\n"
       "   -  B       .COM  exists in image1 only\n"
       "   -  C       .COM  exists in image2 only\n"
       " +  A       .COM  is the same\n"},
      {"other user", {disc_file("A", "COM", contents)}, {user_one},
       " + Directory contents differ\n"
       "   -  A       .COM  exists in image1 only\n"
       "   -  A       .COM  exists in image2 only\n"},
      // A '?' in a name on a disc is a character, not a wildcard.
      {"names of '?'", {disc_file("????????", "???", contents)}, {disc_file("A", "COM", contents)},
       " + Directory contents differ\n"
       "   -  ????????.???  exists in image1 only\n"
       "   -  A       .COM  exists in image2 only\n"},
      {"the same name of '?'", {disc_file("????????", "???", contents)}, {disc_file("????????", "???", contents)},
       SAME_DIRECTORY + " +  ????????.???  is the same\n"},
      {"control characters", {disc_file("A\x1B[2J", "\r\n ", contents)}, {disc_file("B", "COM", contents)},
       " + Directory contents differ\n"
       "   -  A?[2J   .??   exists in image1 only\n"
       "   -  B       .COM  exists in image2 only\n"},
      // A blank disc is not the same as one that holds files, either way;
      // two blank discs are.
      {"image 2 empty", {disc_file("A", "COM", contents), disc_file("B", "COM", contents)}, {},
       " + Directory contents differ\n"
       "   -  A       .COM  exists in image1 only\n"
       "   -  B       .COM  exists in image1 only\n"},
      {"image 1 empty", {}, {disc_file("A", "COM", contents)},
       " + Directory contents differ\n"
       "   -  A       .COM  exists in image2 only\n"},
      {"both empty", {}, {}, SAME_DIRECTORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DiscBuilder first;
    DiscBuilder second;
    for (const DiscFile& file : c.files1) first.add_file(file);
    for (const DiscFile& file : c.files2) second.add_file(file);
    put(first, "first.dsk");
    put(second, "second.dsk");
    EXPECT_EQ(compare("first.dsk", "second.dsk").output, SAME_GEOMETRY + SAME_DOS_SECTORS + c.expected);
  }
}

// Each differing 512-byte piece gives one line, with the piece's offset and
// where each image keeps it.
TEST_F(CompCommand, DifferingBytesAreReportedByPiece) {
  // 3000 bytes fill six 512-byte pieces. Bytes 100 and 300 both lie in the piece at offset 0 and
  // give one line between them; byte 2600 lies in the sixth piece, at 5 * 512 = 2560.
  Bytes contents = numbered_bytes(3000, 4);
  DiscBuilder first;
  first.add_file(disc_file("A", "COM", contents));  // blocks 1 and 2
  contents[100] ^= 0x01;
  contents[300] ^= 0x01;
  contents[2600] ^= 0x01;
  DiscBuilder second;
  // Blocks are 2048 bytes, four sectors, counted from linear track 2. Block 5 starts 20 sectors
  // on, at track 4, sector 0. The sixth piece is the second sector of the file's second block:
  // 02/09 in block 2 of the first image, 04/05 in block 6 of this one.
  second.add_file(disc_file("A", "COM", contents, {5, 6}));
  put(first, "first.dsk");
  put(second, "second.dsk");
  EXPECT_EQ(compare("first.dsk", "second.dsk").output,
            ALL_SAME_UP_TO_FILES +
                " +  A       .COM  is different\n"
                "   - Difference at file offset 0 (Track/Sector 02/04 and 04/00)\n"
                "   - Difference at file offset 2560 (Track/Sector 02/09 and 04/05)\n");
}

TEST_F(CompCommand, SizeDifferences) {
  struct Case {
    const char* label;
    std::size_t size1, size2;
    std::string expected;  // the file section
  };
  const std::string sizes = " +  A       .COM  is different\n   - Sizes do not match\n";
  // Both files are cut from the front of the same bytes, so the common part always agrees. Sectors
  // that only the longer file has get no line of their own; the line about sizes stands for them.
  // The directory section still calls the directories the same, since it does not look at sizes.
  const Case cases[] = {
      {"image 1 shorter", 1024, 1536, sizes},
      {"image 1 longer by whole sectors", 1536, 1024, sizes},
      // The last common piece is compared over image 1's 512 bytes, which
      // reach past the end of image 2's file into its blank filler.
      {"image 1 longer within a sector", 1024, 640,
       sizes + "   - Difference at file offset 512 (Track/Sector 02/05 and 02/05)\n"},
      {"records against none", 1024, 0, " +  A       .COM  cannot locate filemap in directory\n"},
      {"none against records", 0, 1024, " +  A       .COM  cannot locate filemap in directory\n"},
  };
  const Bytes contents = numbered_bytes(1536, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DiscBuilder first;
    DiscBuilder second;
    // The sizes in the table must not exceed the 1536 bytes of contents, or the end iterator would
    // run past the vector. A size of 0 gives an empty range: the file is in the directory but has
    // no blocks.
    first.add_file(disc_file("A", "COM", Bytes(contents.begin(), contents.begin() + c.size1)));
    second.add_file(disc_file("A", "COM", Bytes(contents.begin(), contents.begin() + c.size2)));
    put(first, "first.dsk");
    put(second, "second.dsk");
    EXPECT_EQ(compare("first.dsk", "second.dsk").output, ALL_SAME_UP_TO_FILES + c.expected);
  }
}

TEST_F(CompCommand, MissingWordsAndImagesAreReported) {
  DiscBuilder disc;
  // A blank disc is enough here, because the image only has to open; no row gets as far as
  // comparing.
  put(disc, "disc.dsk");
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const std::string not_present = halted("Syntax", "Disc image name not present");
  // With one image named, COMP gives the same message as with none. A missing image is named in
  // the message whether it stands first or second, and the halt is the whole output: no section of
  // the report is printed before both images are open.
  const Case cases[] = {
      {{"COMP"}, not_present},
      {{"COMP", "disc.dsk"}, not_present},
      {{"COMPARE", "disc.dsk"}, not_present},
      {{"COMP", "disc.dsk", "missing.dsk"}, halted("File", "Cannot open disc image 'missing.dsk'")},
      {{"COMP", "missing.dsk", "disc.dsk"}, halted("File", "Cannot open disc image 'missing.dsk'")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const RunResult result = run_korlix(c.words, scratch.path());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 2);
  }
}

// Damage to image 2: reading goes on with the reader's warnings and blank
// data, and the report says what differs.
class CompDamaged : public CompCommand {
 protected:
  DiscBuilder disc;
  // Runs before each test, so every one starts with good.dsk on disc and with a builder from which
  // it can make further copies to damage.
  void SetUp() override {
    put_system(disc);
    disc.add_file(disc_file("A", "COM", numbered_bytes(3000, 6)));  // linear track 2, sectors 4-9
    put(disc, "good.dsk");
  }
  // The intact disc is always image 1 and the damaged one image 2, so files lost through damage
  // are reported as existing in image1 only.
  RunResult against(const Bytes& damaged) {
    write_bytes(scratch / "bad.dsk", damaged);
    return compare("good.dsk", "bad.dsk");
  }
};

// Track 0 covers the DOS sectors, and track 2 both the directory and the file. A reader that went
// by a sector's position in the track would take sector 9 for sector 0 and report differences
// here.
TEST_F(CompDamaged, ShuffledSectorsAreFoundByTheirIds) {
  Bytes image = disc.build(ImageFormat::Dsk);
  dsk_shuffle_sectors(image, 0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  dsk_shuffle_sectors(image, 2, {3, 2, 1, 0, 9, 8, 7, 6, 5, 4});
  EXPECT_EQ(against(image).output, ALL_SAME_UP_TO_FILES + " +  A       .COM  is the same\n");
}

// A lost sector is announced differently by section: a DOS sector as "not found", a file's sector
// as "missing from the disc image". The warning comes before the section's heading, because the
// heading is not printed until COMP has read the data and knows which one applies.
TEST_F(CompDamaged, MissingSectors) {
  Bytes dos_sector_gone = disc.build(ImageFormat::Dsk);
  dsk_drop_sector(dos_sector_gone, 0, 4);
  EXPECT_EQ(against(dos_sector_gone).output,
            SAME_GEOMETRY +
                "  + Track 00, sector 04 not found\n"
                " + DOS sectors are different\n"
                "   - DOS sector 04 of 20 is different\n" +
                SAME_DIRECTORY + " +  A       .COM  is the same\n");

  // A sector missing from a file's track reads blank and is announced; a
  // piece COMP could not read fails the run.
  Bytes file_sector_gone = disc.build(ImageFormat::Dsk);
  // The file starts at sector 4 of track 2, so sector 5 holds its second piece, the one at offset
  // 512.
  dsk_drop_sector(file_sector_gone, 2, 5);
  const RunResult result = against(file_sector_gone);
  EXPECT_EQ(result.output,
            ALL_SAME_UP_TO_FILES +
                "  + Track 02, sector 05 is missing from the disc image\n"
                " +  A       .COM  is different\n"
                "   - Difference at file offset 512 (Track/Sector 02/05 and 02/05)\n");
  EXPECT_EQ(result.status, 2);
}

// Each image's unsound piece is announced, image 1's first, and the bytes
// are compared as they came; the run fails.
TEST_F(CompDamaged, UnsoundPiecesOfBothImagesAreAnnouncedInOrder) {
  Bytes first = disc.build(ImageFormat::Dsk);
  // Sector 6 is unsound in both images, sector 8 only in the first and sector 9 only in the
  // second. Sectors 8 and 9 keep their bytes, so they are announced without a line of difference;
  // sector 6 reads blank from the second image and gets one, at offset (6 - 4) * 512 = 1024.
  dsk_set_sector_status(first, 2, 6, 0x20, 0x20);
  dsk_set_sector_status(first, 2, 8, 0x20, 0x20);
  Bytes second = disc.build(ImageFormat::Dsk);
  dsk_drop_sector(second, 2, 6);
  dsk_set_sector_status(second, 2, 9, 0x00, 0x01);
  write_bytes(scratch / "first.dsk", first);
  write_bytes(scratch / "second.dsk", second);
  const RunResult result = compare("first.dsk", "second.dsk");
  EXPECT_EQ(result.output,
            ALL_SAME_UP_TO_FILES +
                "  + Track 02, sector 06 was recorded with a read error\n"
                "  + Track 02, sector 06 is missing from the disc image\n"
                " +  A       .COM  is different\n"
                "   - Difference at file offset 1024 (Track/Sector 02/06 and 02/06)\n"
                "  + Track 02, sector 08 was recorded with a read error\n"
                "  + Track 02, sector 09 was recorded with a read error\n");
  // The two announcements for sectors 8 and 9 come with equal bytes, yet the run as a whole ends
  // with 2, unlike one that finds plain differences.
  EXPECT_EQ(result.status, 2);
  // Status bits that say nothing about the data leave the images the same.
  Bytes marked = disc.build(ImageFormat::Dsk);
  // This pair of status bytes is not announced as a read error, so neither the report nor the
  // status changes.
  dsk_set_sector_status(marked, 2, 6, 0x80, 0x40);
  const RunResult same = against(marked);
  EXPECT_EQ(same.output, ALL_SAME_UP_TO_FILES + " +  A       .COM  is the same\n");
  EXPECT_EQ(same.status, 0);
}

TEST_F(CompDamaged, ImageCutInsideTheSystemTracks) {
  Bytes image = disc.build(ImageFormat::Dsk);
  // The offset is worked out from the intact image before the cut. Track 0 stays whole, while
  // track 1 keeps only its first 100 bytes and everything after it is gone.
  truncate_image(image, dsk_track_offset(image, 1) + 100);
  std::string dos_lines;
  // Sectors 0 to 9 lie on the surviving track 0 and compare equal; 10 to 19 are those of track 1.
  // All of these numbers have two digits, so the zero padding seen in "sector 04" is not needed.
  for (int n = 10; n < 20; ++n) dos_lines += "   - DOS sector " + std::to_string(n) + " of 20 is different\n";
  // Track 1 is warned about twice, before the geometry line and again when its DOS sectors are
  // read. The geometry still counts as the same although the data of the later tracks is gone.
  EXPECT_EQ(against(image).output,
            "  + Warning track 1 is invalid (and has been reset)\n"
            "  + Warning track 2 is invalid (and has been reset)\n" +
                SAME_GEOMETRY + "  + Warning track 1 is invalid (and has been reset)\n" +
                " + DOS sectors are different\n" + dos_lines +
                // The directory track is gone, so image 2 holds no file.
                " + Directory contents differ\n"
                "   -  A       .COM  exists in image1 only\n");
}

// Blocks beyond the disc read as blank pieces, each announced: image 1's
// piece first, then image 2's, before the two are compared.
TEST_F(CompDamaged, BlocksBeyondTheDisc) {
  // 4096 bytes are eight pieces, four in each block. Block 1 is common to all three discs, so the
  // announcements and differences begin with the fifth piece, at offset 2048.
  const Bytes contents = numbered_bytes(4096, 7);
  DiscBuilder near_end;
  near_end.add_file(disc_file("A", "COM", contents));  // blocks 1 and 2
  DiscBuilder far1;
  // Block 300 starts 300 * 4 = 1200 sectors after the start of track 2, which is 120 tracks on, at
  // track 122, sector 0. Block 301 follows four sectors later, at 122/04.
  far1.add_file(disc_file("A", "COM", contents, {1, 300}));  // linear track 122 on
  DiscBuilder far2;
  far2.add_file(disc_file("A", "COM", contents, {1, 301}));
  put(near_end, "near.dsk");
  put(far1, "far1.dsk");
  put(far2, "far2.dsk");

  // The heading for the file comes after the first warning, as soon as a difference is found; the
  // warnings for later pieces then fall between the lines of difference.
  EXPECT_EQ(compare("near.dsk", "far1.dsk").output,
            ALL_SAME_UP_TO_FILES +
                "  + Track 122, sector 00 is outside the disc image\n"
                " +  A       .COM  is different\n"
                "   - Difference at file offset 2048 (Track/Sector 02/08 and 122/00)\n"
                "  + Track 122, sector 01 is outside the disc image\n"
                "   - Difference at file offset 2560 (Track/Sector 02/09 and 122/01)\n"
                "  + Track 122, sector 02 is outside the disc image\n"
                "   - Difference at file offset 3072 (Track/Sector 03/00 and 122/02)\n"
                "  + Track 122, sector 03 is outside the disc image\n"
                "   - Difference at file offset 3584 (Track/Sector 03/01 and 122/03)\n");

  // Both second blocks lie outside their discs and read as the same blank data, so no piece
  // differs. The verdict "is the same" can be given only after the last piece and therefore
  // follows all eight warnings.
  EXPECT_EQ(compare("far1.dsk", "far2.dsk").output,
            ALL_SAME_UP_TO_FILES +
                "  + Track 122, sector 00 is outside the disc image\n"
                "  + Track 122, sector 04 is outside the disc image\n"
                "  + Track 122, sector 01 is outside the disc image\n"
                "  + Track 122, sector 05 is outside the disc image\n"
                "  + Track 122, sector 02 is outside the disc image\n"
                "  + Track 122, sector 06 is outside the disc image\n"
                "  + Track 122, sector 03 is outside the disc image\n"
                "  + Track 122, sector 07 is outside the disc image\n"
                " +  A       .COM  is the same\n");
}

}  // namespace
}  // namespace korlix::testing
