// stream_write copies whole runs of bytes into the write buffer. These cases
// check that a long run still reaches the file in buffer-sized pieces, that
// a full buffer waits for the next byte as it does with stream_put_byte, and
// that runs and single bytes mix in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "fileio/file_stream.h"

namespace korlix {
namespace {

using korlix::discbuilder::numbered_bytes;
using korlix::discbuilder::read_bytes;
using korlix::discbuilder::ScratchDir;

constexpr std::int32_t BUFFER = STREAM_WRITE_BUFFER;

struct PieceCase {
  std::int32_t length;         // bytes in one stream_write call
  std::int32_t on_disk_after;  // bytes handed to the file by that call
  std::int32_t pending_after;  // bytes left in the buffer
};

TEST(StreamWritePieces, OneCallHandsOnOnlyWholeBuffersAndKeepsTheRest) {
  const PieceCase cases[] = {
      {0, 0, 0},
      {1, 0, 1},
      {BUFFER - 1, 0, BUFFER - 1},
      {BUFFER, 0, BUFFER},  // full, but nothing more has arrived yet
      {BUFFER + 1, BUFFER, 1},
      {2 * BUFFER, BUFFER, BUFFER},
      {3 * BUFFER + 100, 3 * BUFFER, 100},
  };
  const ScratchDir scratch;
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path = (scratch / "out.bin").string();
    const auto contents = numbered_bytes(static_cast<std::size_t>(c.length), 0);
    FileStreamPtr stream(stream_open(path.c_str(), STREAM_WRITE));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_write(stream.get(), contents.data(), c.length), c.length);
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(c.on_disk_after));
    EXPECT_EQ(stream->fill, c.pending_after);
    stream.reset();
    EXPECT_EQ(read_bytes(path), contents);
  }
}

TEST(StreamWritePieces, RunsAndSingleBytesKeepTheirOrderAcrossFlushes) {
  const ScratchDir scratch;
  const std::string path = (scratch / "mixed.bin").string();
  const auto contents = numbered_bytes(static_cast<std::size_t>(2 * BUFFER + 600), 0);
  FileStreamPtr stream(stream_open(path.c_str(), STREAM_WRITE));
  ASSERT_NE(stream, nullptr);
  // Pieces of 512 bytes as GET writes sectors, with a single byte and a
  // short run between them, crossing both buffer boundaries.
  std::size_t at = 0;
  while (at < contents.size()) {
    const std::size_t piece = std::min<std::size_t>(at % 3 == 0 ? 512 : 37, contents.size() - at);
    stream_write(stream.get(), contents.data() + at, static_cast<std::int32_t>(piece));
    at += piece;
    if (at < contents.size()) stream_put_byte(stream.get(), contents[at++]);
  }
  stream.reset();
  EXPECT_EQ(read_bytes(path), contents);
}

}  // namespace
}  // namespace korlix
