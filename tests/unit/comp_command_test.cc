// COMP in process: each difference it finds and the end of each section,
// read as records with the facts the report does not print (both images'
// counts, both places of a piece). What the report prints is tested end to
// end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "dosdir/directory.h"
#include "tests/support/record_log.h"
#include "tests/support/run_in_process.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

// The name must hold at least eleven characters, padded with spaces and without a dot, as in "DIFF
// DAT"; a shorter one would be read past its end. Byte 0 is left zero and the characters fill
// bytes 1 to 11.
RecordName name_of(const std::string& eleven) {
  RecordName name{};
  for (std::size_t i = 0; i < 11; ++i) name[1 + i] = static_cast<std::uint8_t>(eleven[i]);
  return name;
}

// Fields not set here keep their defaults, and records are compared whole, so a caller must fill
// in each value, place or offset it expects.
CompDifference finding(CompSection section, CompFinding kind, const std::string& eleven = "") {
  CompDifference difference;
  difference.section = section;
  difference.finding = kind;
  if (!eleven.empty()) difference.name = name_of(eleven);
  return difference;
}

// Without a name the record carries an all-zero RecordName, as the sections not about one file do.
CompSectionEnd section_end(CompSection section, std::int32_t differences, const std::string& eleven = "",
                           bool compared = true) {
  return {section, eleven.empty() ? RecordName{} : name_of(eleven), differences, compared};
}

TEST(CompCommandRecords, DifferencesOfEverySectionWithBothImagesFacts) {
  DiscBuilder disc1(40, 1);
  DiscBuilder disc2(80, 1);
  // Changed on disc 2 alone, so the system sectors give exactly one difference, at sector 5.
  disc2.sector(0, 5)[100] = 0x42;  // a system sector
  const Bytes data = numbered_bytes(4096, 2);
  Bytes changed = data;
  // Flipping every bit makes sure the byte differs. Byte 2100 lies in the file's fifth 512-byte
  // sector, which starts at 4 * 512 = 2048.
  changed[2100] ^= 0xFF;
  // The block lists are kept because the expected places are worked out from them.
  const std::vector<std::int32_t> same1 = disc1.add_file(disc_file("SAME", "COM", numbered_bytes(3000, 1)));
  const std::vector<std::int32_t> diff1 = disc1.add_file(disc_file("DIFF", "DAT", data));
  const std::vector<std::int32_t> size1 = disc1.add_file(disc_file("SIZE", "TXT", numbered_bytes(1000, 3)));
  disc1.add_file(disc_file("ONLY1", "TXT", numbered_bytes(10, 4)));
  disc1.add_file(disc_file("EMPTY", "DAT", {}));
  disc2.add_file(disc_file("SAME", "COM", numbered_bytes(3000, 1)));
  const std::vector<std::int32_t> diff2 = disc2.add_file(disc_file("DIFF", "DAT", changed));
  // Made with the same second argument as disc 1's SIZE.TXT but 200 bytes longer, so both the size
  // and the contents past byte 1000 differ.
  const std::vector<std::int32_t> size2 = disc2.add_file(disc_file("SIZE", "TXT", numbered_bytes(1200, 3)));
  disc2.add_file(disc_file("EMPTY", "DAT", {}));
  disc2.add_file(disc_file("ONLY2", "TXT", numbered_bytes(10, 5)));
  const ScratchDir scratch;
  const std::string image1 = disc1.write(scratch / "one.dsk", ImageFormat::Dsk).string();
  const std::string image2 = disc2.write(scratch / "two.img", ImageFormat::Raw).string();

  CompDifference tracks = finding(CompSection::Geometry, CompFinding::Tracks);
  tracks.value1 = 40;
  tracks.value2 = 80;
  CompDifference dos = finding(CompSection::DosSectors, CompFinding::DosSector);
  dos.sector = 5;
  CompDifference bytes = finding(CompSection::File, CompFinding::Bytes, "DIFF    DAT");
  bytes.offset = 2048;
  // Offset 2048 is the first byte of the file's second block, hence index 1 in each disc's own
  // list.
  bytes.where1 = block_sector(2048, diff1[1]);
  bytes.where2 = block_sector(2048, diff2[1]);
  CompDifference sizes = finding(CompSection::File, CompFinding::Sizes, "SIZE    TXT");
  // Sizes count whole 128-byte records: 1000 bytes round up to 8 records, 1200 to 10.
  sizes.value1 = 1024;  // 8 records
  sizes.value2 = 1280;  // 10 records
  // Image 1's last record is padded with 0xE5 past byte 1000.
  CompDifference tail = finding(CompSection::File, CompFinding::Bytes, "SIZE    TXT");
  tail.offset = 512;
  tail.where1 = block_sector(512, size1[0]);
  tail.where2 = block_sector(512, size2[0]);
  // Order matters: each section's differences come before its end record, which counts them. ONLY1
  // and ONLY2 get no file section, being on one disc only.
  const std::vector<AnyRecord> expected = {
      tracks,
      section_end(CompSection::Geometry, 1),
      dos,
      section_end(CompSection::DosSectors, 1),
      finding(CompSection::Directory, CompFinding::OnlyInImage1, "ONLY1   TXT"),
      finding(CompSection::Directory, CompFinding::OnlyInImage2, "ONLY2   TXT"),
      section_end(CompSection::Directory, 2),
      section_end(CompSection::File, 0, "SAME    COM"),
      bytes,
      section_end(CompSection::File, 1, "DIFF    DAT"),
      sizes,
      tail,
      section_end(CompSection::File, 2, "SIZE    TXT"),
      // No records: no block list to compare.
      section_end(CompSection::File, 0, "EMPTY   DAT", false),
  };

  const RecordLog log;
  // Finding differences is not a failure of the command, so the run must not report one.
  EXPECT_FALSE(run_in_process(cmd_comp, {"COMP", image1, image2}));
  // Both kinds go into one list, because fetching each kind separately would lose how differences
  // and section ends interleave.
  std::vector<AnyRecord> found;
  for (const AnyRecord& record : log.records) {
    if (std::holds_alternative<CompDifference>(record) || std::holds_alternative<CompSectionEnd>(record)) {
      found.push_back(record);
    }
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(log.all<OpenedImage>(),
            (std::vector<OpenedImage>{{image1, ImageFormat::Dsk, 40, 1}, {image2, ImageFormat::Raw, 80, 1}}));
}

// A blank disc holds none of the other disc's files, in either order, and
// the section says so in its count, which -json gives as not the same.
TEST(CompCommandRecords, BlankDiscLacksEveryFileOfTheOther) {
  DiscBuilder full;
  // B has no records, yet must still be reported: the directory section goes by entries, not by
  // data.
  full.add_file(disc_file("A", "COM", numbered_bytes(600, 1)));
  full.add_file(disc_file("B", "DAT", {}));
  const ScratchDir scratch;
  const std::string full_path = full.write(scratch / "full.dsk", ImageFormat::Dsk).string();
  const std::string blank_path = DiscBuilder().write(scratch / "blank.img", ImageFormat::Raw).string();
  struct Case {
    std::string image1, image2;
    CompFinding finding;
  };
  // The same pair both ways round, so the finding must follow the image's position in the command.
  const Case cases[] = {
      {full_path, blank_path, CompFinding::OnlyInImage1},
      {blank_path, full_path, CompFinding::OnlyInImage2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image1);
    const RecordLog log;
    run_in_process(cmd_comp, {"COMP", c.image1, c.image2});
    const std::vector<CompDifference> differences = log.all<CompDifference>();
    // Comparing the whole list also shows that geometry and system sectors add no difference,
    // though one image is DSK and the other RAW.
    EXPECT_EQ(differences, (std::vector<CompDifference>{finding(CompSection::Directory, c.finding, "A       COM"),
                                                        finding(CompSection::Directory, c.finding, "B       DAT")}));
    const std::vector<CompSectionEnd> ends = log.all<CompSectionEnd>();
    // Stops the test here if the count is wrong, since the next line reads the third element.
    ASSERT_EQ(ends.size(), 3u) << "no file is in both, so no file section";
    EXPECT_EQ(ends[2], section_end(CompSection::Directory, 2));
  }
}

}  // namespace
}  // namespace korlix::testing
