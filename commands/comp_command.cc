// COMP (alias COMPARE): compare two disc images.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/console.h"
#include "base/number_text.h"
#include "base/report.h"
#include "commands/commands.h"
#include "commands/file_sectors.h"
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

void print_file_line(const DirEntry& entry, const char* verdict) {
  console_write(" + ");
  name_print(entry.key());
  console_write(verdict);
}

// One section of the report. Its header line comes before its first
// difference; a section that found none prints its summary line instead.
// In the file section both lines begin with the name of image 1's entry.
struct ReportSection {
  const char* header;
  const char* summary;
  const DirEntry* file = nullptr;
  std::int32_t differences = 0;
};

void print_section_line(const ReportSection& section, const char* line) {
  if (section.file != nullptr) {
    print_file_line(*section.file, line);
  } else {
    console_write(line);
  }
}

// Counts one difference; the first one brings the header.
void note_difference(ReportSection& section) {
  if (section.differences == 0) print_section_line(section, section.header);
  ++section.differences;
}

void end_section(const ReportSection& section) {
  if (section.differences == 0) print_section_line(section, section.summary);
}

void compare_geometry(const DiscImage& image1, const DiscImage& image2) {
  ReportSection section{" + Image file is different\n",
                        " + Image files have same number of tracks/sectors\n"};
  if (image_tracks(image1) != image_tracks(image2)) {
    note_difference(section);
    console_write("   - Disc images contain differing numbers of tracks\n");
  }
  if (image_sides(image1) != image_sides(image2)) {
    note_difference(section);
    console_write("   - Disc images contain differing numbers of sectors\n");
  }
  end_section(section);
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
  ReportSection section{" + DOS sectors are different\n", " + Image files contain same DOS sectors\n"};
  for (std::int32_t n = 0; n < DOS_SECTORS; ++n) {
    load_cylinder_if_due(cursor1);
    load_cylinder_if_due(cursor2);
    const std::uint8_t* sector1 = cursor_sector(cursor1);
    const std::uint8_t* sector2 = cursor_sector(cursor2);
    if (!sectors_equal(sector1, sector2, SECTOR_BYTES)) {
      note_difference(section);
      console_printf("   - DOS sector %02d of 20 is different\n", n);
    }
    advance_cursor(cursor1);
    advance_cursor(cursor2);
  }
  end_section(section);
}

// The first file of `dir` with the same name as `key` on all 12 bytes, user
// byte included, as an entry index, or -1. Both names come from discs, so a
// '?' in either is a character, not a wildcard. The test is symmetric, so
// it does not matter which image the key comes from. Files are the extent 0
// entries in entry order, so one pass over the entries finds it (a walk by
// file number would scan the entries again for every file).
EntryIndex matching_file_index(const Directory* dir, const DirEntry& key) {
  return dir_find_same_name(dir, key.key());
}

// Lists the files of `from` that `other` lacks. Said only when `other`
// holds files at all: against an empty directory there is nothing to tell.
void report_files_only_in(const Directory* from, const Directory* other, const char* suffix,
                          ReportSection& section) {
  if (dir_file_count(other) == 0) return;
  for (FileNumber n = 0; n < dir_file_count(from); ++n) {
    const DirEntry* entry = dir_entry(from, dir_nth_file(from, n));
    if (entry == nullptr || matching_file_index(other, *entry) >= 0) continue;
    note_difference(section);
    console_write("   - ");
    name_print(entry->key());
    console_write(suffix);
  }
}

void compare_directories(const Directory* dir1, const Directory* dir2) {
  ReportSection section{" + Directory contents differ\n", " + Image contains the same directory\n"};
  report_files_only_in(dir1, dir2, "  exists in image1 only\n", section);
  report_files_only_in(dir2, dir1, "  exists in image2 only\n", section);
  end_section(section);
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

// "   - Difference at file offset N (Track/Sector TT/SS and TT/SS)": two
// files that differ throughout bring one for every sector, so the line is
// built by hand rather than through a format.
void print_difference(std::int32_t offset, TrackSector where1, TrackSector where2) {
  std::string line = "   - Difference at file offset ";
  append_decimal(line, offset);
  line += " (Track/Sector ";
  append_decimal(line, where1.track, 2);
  line += '/';
  append_decimal(line, where1.sector, 2);
  line += " and ";
  append_decimal(line, where2.track, 2);
  line += '/';
  append_decimal(line, where2.sector, 2);
  line += ")\n";
  console_write(line);
}

// Compares two files piece by piece over their common length, 512 bytes at
// a time; the last piece is compared over image 1's piece length, so where
// image 2's file ends sooner the bytes past its end take part.
void compare_file_bytes(FileCursor& file1, FileCursor& file2, ReportSection& section) {
  while (cursor_in_file(file1) && cursor_in_file(file2)) {
    const TrackSector where1 = cursor_place(file1);
    const TrackSector where2 = cursor_place(file2);
    const std::uint8_t* sector1 = fetch_file_sector(file1.image, where1);
    const std::uint8_t* sector2 = fetch_file_sector(file2.image, where2);
    const std::int32_t piece1 = cursor_piece(file1);
    if (!sectors_equal(sector1, sector2, piece1)) {
      note_difference(section);
      print_difference(file1.offset, where1, where2);
    }
    file1.offset += piece1;
    file2.offset += cursor_piece(file2);
  }
}

// Compares the file at `index1` of image 1 with the file at `index2` of
// image 2; every line names image 1's entry.
void compare_one_file(DiscImage* image1, const Directory* dir1, EntryIndex index1, DiscImage* image2,
                      const Directory* dir2, EntryIndex index2, const DirEntry& name) {
  const BlockListPtr list1 = dir_block_list(dir1, index1);
  const BlockListPtr list2 = dir_block_list(dir2, index2);
  if (!list1 || !list2) {
    print_file_line(name, "  cannot locate filemap in directory\n");
    return;
  }
  ReportSection section{"  is different\n", "  is the same\n", &name};
  if (list1->total_bytes != list2->total_bytes) {
    note_difference(section);
    console_write("   - Sizes do not match\n");
  }
  FileCursor file1{image1, *list1};
  FileCursor file2{image2, *list2};
  compare_file_bytes(file1, file2, section);
  end_section(section);
}

void compare_file_contents(DiscImage* image1, const Directory* dir1, DiscImage* image2, const Directory* dir2) {
  for (FileNumber n = 0; n < dir_file_count(dir1); ++n) {
    const EntryIndex index1 = dir_nth_file(dir1, n);
    const DirEntry* entry1 = dir_entry(dir1, index1);
    if (entry1 == nullptr) continue;
    const EntryIndex index2 = matching_file_index(dir2, *entry1);
    if (index2 < 0) continue;
    compare_one_file(image1, dir1, index1, image2, dir2, index2, *entry1);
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
  if (!dir_load(path1, &dir1, &image1, false)) return;
  DirectoryPtr dir2;
  DiscImagePtr image2;
  if (!dir_load(path2, &dir2, &image2, false)) return;

  compare_geometry(*image1, *image2);
  compare_dos_sectors(*image1, *image2);
  compare_directories(dir1.get(), dir2.get());
  compare_file_contents(image1.get(), dir1.get(), image2.get(), dir2.get());

  dir1.reset();
  dir2.reset();
  image1.reset();
  image2.reset();
}

}  // namespace

void cmd_comp(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(COMP_TEXT, mode)) compare_images(args);
}

}  // namespace korlix
