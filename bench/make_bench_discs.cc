// make_bench_discs: writes the discs the benchmark runs over into a folder.
//
//   make_bench_discs OUTPUT_FOLDER [FILE_COUNT]...
//   make_bench_discs --archive FOLDER COUNT DISC...
//
//   ss40.img  ss40.dsk   a full 40-track single-sided disc, RAW and DSK
//   ss80.img  ss80.dsk   a full 80-track single-sided disc, RAW and DSK
//   ds40.dsk             a full 40-track double-sided disc, DSK only (a RAW
//                        dump of that length is read as 80 tracks, one side)
//   ds80.img  ds80.dsk   a full 80-track double-sided disc (RAW: 819,200 bytes)
//   NAME-cpm.img         each of these as a RAW dump padded with 0xE5 to 160
//                        tracks, for cpmtools
//   NAME-read2.dsk       each of these read again, as a worn disc is: one
//   NAME-read3.dsk       sector in 40 recorded with a read error (read 2), one
//                        in 40 left out (read 3), never the same sector, so
//                        that MERGE of the three has every sector sound
//   files-NN.img         for each FILE_COUNT given, a 40-track single-sided
//                        disc holding that many files of one block each
//
// With --archive it makes FOLDER an archive of COUNT images: hard links to
// the DISCs in turn, 100 to a subfolder (s000/0000.dsk, ..., s001/0100.img,
// ...), each with its disc's extension. The links cost no disc space, so an
// archive of 10,000 images takes no more room than its few discs.
//
// "Full" means every allocation block of the data area holds file data; the
// directory has room to spare. The files-NN discs differ only in how many files they
// hold, so the difference between two of them is the cost of the files
// alone. The contents come from a fixed number sequence, so every run
// writes the same bytes and the discs never need to be kept.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/record_sink.h"
#include "render/text_renderer.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "discbuilder/tool_main.h"
#include "image/image_format.h"

namespace {

using korlix::ImageFormat;
using korlix::discbuilder::DiscBuilder;
using korlix::discbuilder::DiscFile;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t BLOCK_BYTES = 2048;
constexpr std::int32_t RECORD_BYTES = 128;
constexpr std::int32_t RECORDS_IN_BLOCK = BLOCK_BYTES / RECORD_BYTES;
constexpr std::int32_t BLOCKS_IN_EXTENT = 8;  // one directory entry maps 16 KiB
constexpr std::int32_t DIRECTORY_SLOTS = 64;
constexpr std::uint8_t END_OF_TEXT = 0x1A;
// cpmtools is told the disc has 160 tracks, so that it counts more than 255
// blocks and reads the entries' block numbers as 16-bit words, as the DOS
// does; the image it reads must then be that long.
constexpr std::int32_t CPMTOOLS_TRACKS = 160;

// Numbers that look random but are the same on every run.
class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next(std::uint32_t limit) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % limit;
  }

 private:
  std::uint32_t state_;
};

constexpr std::array<std::string_view, 12> WORDS = {"DISC",    "SECTOR",   "TRACK",  "BASIC",
                                                    "PROGRAM", "EINSTEIN", "PRINT",  "SCREEN",
                                                    "SOUND",   "SPRITE",   "MEMORY", "ROUTINE"};
constexpr std::array<std::string_view, 6> EXTENSIONS = {"COM", "BAS", "TXT", "DAT", "ASM", "BIN"};

bool is_text(std::string_view extension) {
  return extension == "TXT" || extension == "ASM" || extension == "BAS";
}

// Lines of words with CR LF ends, cut to `size` bytes, the last record
// filled up with 0x1A as the DOS's editors leave a text file.
Bytes text_contents(std::int32_t size, Sequence& numbers) {
  Bytes bytes;
  const auto target = static_cast<std::size_t>(size);
  while (bytes.size() < target) {
    const std::string_view word = WORDS[numbers.next(WORDS.size())];
    bytes.insert(bytes.end(), word.begin(), word.end());
    if (numbers.next(8) == 0) {
      bytes.push_back('\r');
      bytes.push_back('\n');
    } else {
      bytes.push_back(' ');
    }
  }
  bytes.resize(target);
  bytes.push_back(END_OF_TEXT);
  while (bytes.size() % RECORD_BYTES != 0) bytes.push_back(END_OF_TEXT);
  return bytes;
}

Bytes binary_contents(std::int32_t size, Sequence& numbers) {
  Bytes bytes(static_cast<std::size_t>(size));
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(numbers.next(256));
  return bytes;
}

std::int32_t entries_for(std::int32_t blocks) { return (blocks + BLOCKS_IN_EXTENT - 1) / BLOCKS_IN_EXTENT; }

// The blocks after the system tracks that lie past the data area as KORLIX
// counts it (MAP shows every side of each cylinder but the first two): five
// on a two-sided disc, none on one side. They stay free, since CHECK and GET
// call a file with a block there damaged.
std::int32_t blocks_past_data_area(const DiscBuilder& disc) {
  const std::int32_t data_area = disc.sides() * (disc.tracks() - 2) * korlix::TRACK_DATA_BYTES / BLOCK_BYTES;
  return std::max(disc.block_count() - data_area, 0);
}

// How many blocks the next file takes: a random size up to max_blocks, or
// everything left when a smaller file would leave too few directory slots
// for the blocks still free.
std::int32_t next_file_blocks(const DiscBuilder& disc, Sequence& numbers, std::int32_t max_blocks) {
  const std::int32_t free_blocks = disc.free_block_count() - blocks_past_data_area(disc);
  const std::int32_t slots_left = DIRECTORY_SLOTS - disc.next_free_slot();
  const std::int32_t blocks = std::min(free_blocks, 1 + static_cast<std::int32_t>(numbers.next(max_blocks)));
  const std::int32_t slots_after = slots_left - entries_for(blocks);
  if (slots_after * BLOCKS_IN_EXTENT < free_blocks - blocks) return free_blocks;
  return blocks;
}

// Fills every free block of the data area with files of up to max_blocks
// blocks each; the last block of a file holds 1 to 16 records. Blocks are
// given lowest first, so those past the data area are left.
void fill_disc(DiscBuilder& disc, std::uint32_t seed, std::int32_t max_blocks) {
  Sequence numbers(seed);
  for (std::int32_t number = 0; disc.free_block_count() > blocks_past_data_area(disc); ++number) {
    const std::int32_t blocks = next_file_blocks(disc, numbers, max_blocks);
    const std::int32_t unused_records = static_cast<std::int32_t>(numbers.next(RECORDS_IN_BLOCK));
    const std::int32_t size = blocks * BLOCK_BYTES - unused_records * RECORD_BYTES;
    DiscFile file;
    const std::string_view word = WORDS[numbers.next(WORDS.size())];
    file.name = std::string(word.substr(0, 6)) + std::to_string(10 + number);
    file.extension = std::string(EXTENSIONS[numbers.next(EXTENSIONS.size())]);
    // A text file's 0x1A fill must stay inside its size.
    file.contents =
        is_text(file.extension) ? text_contents(size - 1, numbers) : binary_contents(size, numbers);
    file.contents.resize(static_cast<std::size_t>(size), END_OF_TEXT);
    disc.add_file(file);
  }
}

DiscBuilder full_disc(std::int32_t tracks, std::int32_t sides, std::uint32_t seed, std::int32_t max_blocks) {
  DiscBuilder disc(tracks, sides);
  fill_disc(disc, seed, max_blocks);
  return disc;
}

// On a two-sided disc the DOS keeps its directory on cylinder 2 side 0,
// which is block 5 of the data area; a CP/M reader looks for it in the first
// blocks after the system tracks. Block 0 is never given to a file, so a copy
// of the directory there lets cpmtools read the same disc without changing
// what the DOS sees.
void copy_directory_to_block_0(DiscBuilder& disc) {
  Bytes directory;
  for (std::int32_t sector = 0; sector < 4; ++sector) {
    const auto bytes = std::as_const(disc).sector(disc.directory_track(), sector);
    directory.insert(directory.end(), bytes.begin(), bytes.end());
  }
  disc.write_block(0, directory);
}

void write_padded_for_cpmtools(const DiscBuilder& disc, const std::filesystem::path& path) {
  Bytes bytes = disc.build(ImageFormat::Raw);
  bytes.resize(static_cast<std::size_t>(CPMTOOLS_TRACKS) * korlix::TRACK_DATA_BYTES, korlix::BLANK_BYTE);
  korlix::discbuilder::write_bytes(path, bytes);
}

// The full discs: a name, a geometry, the seed of its contents, and the
// largest file in blocks (enough for the 64 directory entries to cover
// every block).
struct FullDisc {
  const char* name;
  std::int32_t tracks;
  std::int32_t sides;
  std::uint32_t seed;
  std::int32_t max_blocks;
  bool raw;  // whether a RAW dump of this geometry exists
};

constexpr std::array<FullDisc, 4> FULL_DISCS = {{
    {"ss40", 40, 1, 40, 8, true},
    {"ss80", 80, 1, 81, 12, true},
    {"ds40", 40, 2, 42, 12, false},
    {"ds80", 80, 2, 80, 24, true},
}};

// The disc read again with damage every `spacing` sectors from `first`:
// recorded with a read error, or left out.
void write_read_again(const DiscBuilder& disc, std::int32_t first, std::int32_t spacing, bool left_out,
                      const std::filesystem::path& path) {
  Bytes bytes = disc.build(ImageFormat::Dsk);
  for (std::int32_t place = first; place < disc.linear_tracks() * 10; place += spacing) {
    if (left_out) {
      korlix::discbuilder::dsk_drop_sector(bytes, place / 10, place % 10);
    } else {
      korlix::discbuilder::dsk_set_sector_status(bytes, place / 10, place % 10, 0x20, 0x20);
    }
  }
  korlix::discbuilder::write_bytes(path, bytes);
}

void write_full_disc(const FullDisc& shape, const std::filesystem::path& folder) {
  DiscBuilder disc = full_disc(shape.tracks, shape.sides, shape.seed, shape.max_blocks);
  if (shape.sides == 2) copy_directory_to_block_0(disc);
  const std::string name = shape.name;
  if (shape.raw) disc.write(folder / (name + ".img"), ImageFormat::Raw);
  disc.write(folder / (name + ".dsk"), ImageFormat::Dsk);
  write_padded_for_cpmtools(disc, folder / (name + "-cpm.img"));
  // Both series step by 40 sectors from places 18 apart: they never meet.
  write_read_again(disc, 5, 40, false, folder / (name + "-read2.dsk"));
  write_read_again(disc, 23, 40, true, folder / (name + "-read3.dsk"));
}

// A disc of `count` files of one full block each, named FILE0000.BIN on.
DiscBuilder disc_of_files(std::int32_t count) {
  DiscBuilder disc(40, 1);
  Sequence numbers(static_cast<std::uint32_t>(count));
  for (std::int32_t number = 0; number < count; ++number) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "FILE%04d", static_cast<int>(number));
    DiscFile file;
    file.name = name.data();
    file.extension = "BIN";
    file.contents = binary_contents(BLOCK_BYTES, numbers);
    disc.add_file(file);
  }
  return disc;
}

std::string files_image_name(std::int32_t count) {
  std::array<char, 24> name{};
  std::snprintf(name.data(), name.size(), "files-%02d.img", static_cast<int>(count));
  return name.data();
}

void write_bench_discs(const std::filesystem::path& folder, std::span<const std::int32_t> file_counts) {
  std::filesystem::create_directories(folder);
  for (const FullDisc& shape : FULL_DISCS) write_full_disc(shape, folder);
  for (const std::int32_t count : file_counts) {
    disc_of_files(count).write(folder / files_image_name(count), ImageFormat::Raw);
  }
}

// The archive of --archive: `count` links to `discs` in turn.
void write_bench_archive(const std::filesystem::path& folder, std::int32_t count,
                         std::span<char* const> discs) {
  constexpr std::int32_t IMAGES_PER_FOLDER = 100;
  std::filesystem::create_directories(folder);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::filesystem::path disc = discs[static_cast<std::size_t>(i) % discs.size()];
    char sub[16];
    char name[16];
    std::snprintf(sub, sizeof sub, "s%03d", static_cast<int>(i / IMAGES_PER_FOLDER));
    std::snprintf(name, sizeof name, "%04d", static_cast<int>(i));
    std::filesystem::create_directories(folder / sub);
    std::filesystem::create_hard_link(disc, folder / sub / (name + disc.extension().string()));
  }
}

int archive_main(int argc, char** argv) {
  const std::int32_t count = argc >= 4 ? std::atoi(argv[3]) : -1;
  if (argc < 5 || count < 0) {
    korlix::console_printf("usage: make_bench_discs --archive FOLDER COUNT DISC...\n");
    korlix::console_flush();
    return 1;
  }
  return korlix::discbuilder::run_tool("make_bench_discs", [&] {
    write_bench_archive(argv[2], count, std::span<char* const>(argv + 4, static_cast<std::size_t>(argc - 4)));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--archive") return archive_main(argc, argv);
  std::vector<std::int32_t> file_counts;
  for (int arg = 2; arg < argc; ++arg) file_counts.push_back(std::atoi(argv[arg]));
  const bool counts_fit = std::all_of(file_counts.begin(), file_counts.end(), [](std::int32_t count) {
    return count >= 0 && count <= DIRECTORY_SLOTS;
  });
  if (argc < 2 || !counts_fit) {
    korlix::console_printf("usage: make_bench_discs OUTPUT_FOLDER [FILE_COUNT]... (counts 0 to 64)\n");
    korlix::console_flush();
    return 1;
  }
  // The writer's line for each disc written, as korlix prints it.
  korlix::TextRenderer renderer;
  const korlix::SinkScope installed(renderer);
  return korlix::discbuilder::run_tool("make_bench_discs", [&] { write_bench_discs(argv[1], file_counts); });
}
