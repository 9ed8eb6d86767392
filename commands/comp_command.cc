// COMP (alias COMPARE): compare two disc images.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/record_sink.h"
#include "base/records.h"
#include "base/report.h"
#include "commands/commands.h"
#include "image/file_sectors.h"
#include "commands/handler_common.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"
#include "image/disc_image.h"

namespace korlix {
namespace {

constexpr CommandText COMP_TEXT = {
    "<image1> <image2>\n",
    "Compare the contents of two disc images.\n"
    "\n"
    "   <image1>       Einstein disc image file\n"
    "   <image2>       Einstein disc image file\n"
    "\n"
    "TBD.\n"
    "\n"
    "Examples:\n"
    "  KORLIX COMP ein100.dsk ein200.dsk\n",
};

// The first 20 logical sectors hold the system: the boot and DOS code that
// lies before the directory.
constexpr std::int32_t DOS_SECTORS = 20;

// One section of the comparison while it runs: what it is about and how
// many differences it has handed on.
struct SectionTally {
  CompSection section;
  RecordName name{};  // a file section: image 1's entry
  std::int32_t differences = 0;
};

// Hands on one difference of the section.
void note_difference(SectionTally& tally, CompDifference difference) {
  difference.section = tally.section;
  if (tally.section == CompSection::File) difference.name = tally.name;
  ++tally.differences;
  sink_put(difference);
}

void end_section(const SectionTally& tally) {
  sink_put(CompSectionEnd{tally.section, tally.name, tally.differences, true});
}

void compare_geometry(const DiscImage& image1, const DiscImage& image2) {
  SectionTally tally{CompSection::Geometry};
  if (image_tracks(image1) != image_tracks(image2)) {
    CompDifference difference;
    difference.finding = CompFinding::Tracks;
    difference.value1 = image_tracks(image1);
    difference.value2 = image_tracks(image2);
    note_difference(tally, difference);
  }
  if (image_sides(image1) != image_sides(image2)) {
    CompDifference difference;
    difference.finding = CompFinding::Sides;
    difference.value1 = image_sides(image1);
    difference.value2 = image_sides(image2);
    note_difference(tally, difference);
  }
  end_section(tally);
}

// Walks one image's logical sectors in disc order, a cylinder at a time:
// sectors 0-9 per cylinder on one side, 0-19 on two.
struct SectorCursor {
  DiscImage* image;
  std::int32_t sector_index = 0;
  std::int32_t cylinder = 0;
};

void load_cylinder_if_due(SectorCursor& cursor) {
  if (cursor.sector_index == 0) image_read_cylinder(cursor.image);
}

const std::uint8_t* cursor_sector(SectorCursor& cursor) {
  return image_find_sector(cursor.image, cursor.cylinder, cursor.sector_index);
}

void advance_cursor(SectorCursor& cursor) {
  ++cursor.sector_index;
  if (cursor.sector_index == image_sides(*cursor.image) * SECTORS_PER_TRACK) {
    cursor.sector_index = 0;
    ++cursor.cylinder;
  }
}

bool sectors_equal(const std::uint8_t* a, const std::uint8_t* b, std::int32_t length) {
  return std::equal(a, a + length, b);
}

void compare_dos_sectors(DiscImage& image1, DiscImage& image2) {
  // Loading the directories read both images up to their directory
  // cylinders; the system sectors lie before them.
  image_rewind(&image1);
  image_rewind(&image2);
  SectorCursor cursor1{&image1};
  SectorCursor cursor2{&image2};
  SectionTally tally{CompSection::DosSectors};
  for (std::int32_t n = 0; n < DOS_SECTORS; ++n) {
    load_cylinder_if_due(cursor1);
    load_cylinder_if_due(cursor2);
    const std::uint8_t* sector1 = cursor_sector(cursor1);
    const std::uint8_t* sector2 = cursor_sector(cursor2);
    if (!sectors_equal(sector1, sector2, SECTOR_BYTES)) {
      CompDifference difference;
      difference.finding = CompFinding::DosSector;
      difference.sector = n;
      note_difference(tally, difference);
    }
    advance_cursor(cursor1);
    advance_cursor(cursor2);
  }
  end_section(tally);
}

// The first file of `dir` with the same name as `entry` on all 12 bytes,
// user byte included, as an entry index, or None. Both names come from discs,
// so a '?' in either is a character, not a wildcard; the test is
// symmetric, so it does not matter which image the name comes from. The
// directory's name index finds it without a scan.
EntryIndex matching_file_index(const Directory* dir, const DirEntry& entry) {
  return dir_find_same_name(dir, entry.key());
}

// Hands on the files of `from` that `other` lacks. An empty `other` lacks
// them all: a blank disc, or one whose directory could not be read, is not
// the same as a disc that holds files.
void report_files_only_in(const Directory* from, const Directory* other, CompFinding finding,
                          SectionTally& tally) {
  for (FileNumber n{0}; n < FileNumber{dir_file_count(from)}; ++n) {
    const DirEntry& entry = *dir_entry(from, dir_nth_file(from, n));
    if (matching_file_index(other, entry) != EntryIndex::None) continue;
    CompDifference difference;
    difference.finding = finding;
    difference.name = entry_record_name(entry);
    note_difference(tally, difference);
  }
}

void compare_directories(const Directory* dir1, const Directory* dir2) {
  SectionTally tally{CompSection::Directory};
  report_files_only_in(dir1, dir2, CompFinding::OnlyInImage1, tally);
  report_files_only_in(dir2, dir1, CompFinding::OnlyInImage2, tally);
  end_section(tally);
}

// One side of a file comparison: an image, the file's block list and how
// far into the file the comparison has come.
struct FileCursor {
  DiscImage* image;
  const BlockList& list;
  std::int32_t offset = 0;
};

bool cursor_in_file(const FileCursor& cursor) {
  return cursor.offset < cursor.list.total_bytes &&
         static_cast<std::size_t>(cursor.offset / BLOCK_BYTES) < cursor.list.blocks.size();
}

TrackSector cursor_place(const FileCursor& cursor) {
  return block_sector(cursor.offset, cursor.list.blocks[static_cast<std::size_t>(cursor.offset / BLOCK_BYTES)]);
}

std::int32_t cursor_piece(const FileCursor& cursor) {
  return std::min(SECTOR_BYTES, cursor.list.total_bytes - cursor.offset);
}

// Compares two files piece by piece over their common length, 512 bytes at
// a time; the last piece is compared over image 1's piece length, so where
// image 2's file ends sooner the bytes past its end take part.
void compare_file_bytes(FileCursor& file1, FileCursor& file2, SectionTally& tally) {
  while (cursor_in_file(file1) && cursor_in_file(file2)) {
    const TrackSector where1 = cursor_place(file1);
    const TrackSector where2 = cursor_place(file2);
    const std::uint8_t* sector1 = fetch_file_sector(file1.image, where1);
    const std::uint8_t* sector2 = fetch_file_sector(file2.image, where2);
    const std::int32_t piece1 = cursor_piece(file1);
    if (!sectors_equal(sector1, sector2, piece1)) {
      CompDifference difference;
      difference.finding = CompFinding::Bytes;
      difference.offset = file1.offset;
      difference.where1 = where1;
      difference.where2 = where2;
      note_difference(tally, difference);
    }
    file1.offset += piece1;
    file2.offset += cursor_piece(file2);
  }
}

// Compares the file at `index1` of image 1 with the file at `index2` of
// image 2; the section is named by image 1's entry.
void compare_one_file(DiscImage* image1, const Directory* dir1, EntryIndex index1, DiscImage* image2,
                      const Directory* dir2, EntryIndex index2) {
  SectionTally tally{CompSection::File, entry_record_name(*dir_entry(dir1, index1))};
  const BlockListPtr list1 = dir_block_list(dir1, index1);
  const BlockListPtr list2 = dir_block_list(dir2, index2);
  if (!list1 || !list2) {
    sink_put(CompSectionEnd{tally.section, tally.name, 0, false});
    return;
  }
  if (list1->total_bytes != list2->total_bytes) {
    CompDifference difference;
    difference.finding = CompFinding::Sizes;
    difference.value1 = list1->total_bytes;
    difference.value2 = list2->total_bytes;
    note_difference(tally, difference);
  }
  FileCursor file1{image1, *list1};
  FileCursor file2{image2, *list2};
  compare_file_bytes(file1, file2, tally);
  end_section(tally);
}

void compare_file_contents(DiscImage* image1, const Directory* dir1, DiscImage* image2, const Directory* dir2) {
  for (FileNumber n{0}; n < FileNumber{dir_file_count(dir1)}; ++n) {
    const EntryIndex index1 = dir_nth_file(dir1, n);
    const EntryIndex index2 = matching_file_index(dir2, *dir_entry(dir1, index1));
    if (index2 == EntryIndex::None) continue;
    compare_one_file(image1, dir1, index1, image2, dir2, index2);
  }
}

void compare_images(ArgVector* args) {
  const char* path1 = arg_get(args, 1);
  const char* path2 = arg_get(args, 2);
  if (arg_count(args) < 3 || path1 == nullptr || path2 == nullptr) {
    report_error("Disc image name not present", nullptr, ErrorClass::Syntax);
    return;
  }
  DirectoryPtr dir1;
  DiscImagePtr image1;
  if (!open_image_directory(path1, &dir1, &image1, false)) return;
  DirectoryPtr dir2;
  DiscImagePtr image2;
  if (!open_image_directory(path2, &dir2, &image2, false)) return;

  compare_geometry(*image1, *image2);
  compare_dos_sectors(*image1, *image2);
  compare_directories(dir1.get(), dir2.get());
  compare_file_contents(image1.get(), dir1.get(), image2.get(), dir2.get());
}

}  // namespace

void cmd_comp(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(COMP_TEXT, mode)) compare_images(args);
}

}  // namespace korlix
