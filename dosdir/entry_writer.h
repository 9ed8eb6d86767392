// Writing new files into a disc as the Einstein DOS stores them: each
// file's 32-byte directory entries, one per 16 KiB extent, and its data,
// a 128-byte record at a time with the last record filled up with 0x1A,
// written into the copy of an image that is to become the new image.
// Where each file goes, and how much room it takes, is the directory's
// room (directory_room.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dosdir/directory.h"
#include "dosdir/directory_room.h"
#include "dosdir/name_key.h"
#include "image/image_copy.h"
#include "image/image_format.h"

namespace korlix {

// CP/M's end-of-text mark, which fills up the last record of a file.
inline constexpr std::uint8_t END_OF_FILE = 0x1A;

// Encodes a file named `key` (user 0, name and extension) of `records`
// records into its entries at `place` in `raw`, the directory's 32-byte
// entries, slot 0 first: for each extent its number, its records (128 but
// in the last) and up to eight 16-bit block numbers, unused slots 0. An
// entry outside `raw` is not written.
void encode_file_entries(std::span<std::uint8_t> raw, NameKeyView key, std::int32_t records,
                         const FilePlace& place);

// The sector at byte `offset` of a file's data on the disc: the bytes of
// `contents` within its `records` records, the last record filled up with
// 0x1A, then 0xE5 to the end of its last block.
void file_sector_bytes(std::span<const std::uint8_t> contents, std::int32_t records, std::size_t offset,
                       std::span<std::uint8_t, SECTOR_BYTES> sector);

// Writes every sector of the file's blocks into the copy, as
// file_sector_bytes makes each, straight where it goes.
void write_file_blocks(ImageCopy& copy, std::span<const std::uint8_t> contents, std::int32_t records,
                       std::span<const std::int32_t> blocks);

// Writes into the copy, each whole, the sectors of the directory `raw`
// (its 32-byte entries, slot 0 first, in block 0) that hold one of `slots`.
void write_directory_sectors(ImageCopy& copy, std::span<const std::uint8_t> raw,
                             std::span<const std::int32_t> slots);

// True when the file named `key` reads back from the new image through
// its directory entries (`dir`, loaded from `image`) as `contents` in its
// `records` records, the last filled up, as file_sector_bytes makes them:
// the writer's own check of what it wrote.
bool file_reads_back(const Directory* dir, DiscImage* image, NameKeyView key, std::span<const std::uint8_t> contents,
                     std::int32_t records);

}  // namespace korlix
