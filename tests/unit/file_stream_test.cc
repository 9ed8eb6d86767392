#include "fileio/file_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/memory.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/folder_names.h"

namespace korlix {
namespace {

namespace fs = std::filesystem;
using korlix::discbuilder::numbered_bytes;
using korlix::discbuilder::read_bytes;
using korlix::discbuilder::ScratchDir;
using korlix::discbuilder::write_bytes;

constexpr std::int32_t WINDOW = STREAM_READ_WINDOW;
constexpr std::int32_t WRITE_BUFFER = STREAM_WRITE_BUFFER;
constexpr std::int32_t LARGEST = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t SMALLEST = std::numeric_limits<std::int32_t>::min();

std::uintmax_t length_on_disk(const fs::path& path) { return fs::file_size(path); }

class ScratchFiles : public ::testing::Test {
 protected:
  // Writes `bytes` to a file in the scratch folder; returns its path.
  std::string make_file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    write_bytes(path(name), bytes);
    return path(name);
  }
  std::string path(const std::string& name) const { return (scratch_ / name).string(); }

  ScratchDir scratch_;
};

using FileStreamTest = ScratchFiles;
using FileHelpersTest = ScratchFiles;

// ---------------------------------------------------------------------------
// Read streams.

TEST_F(FileStreamTest, ReadWindowIsTheFileLengthUpTo128KiB) {
  struct Case {
    std::int32_t length;
    std::int32_t window;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {WINDOW - 1, WINDOW - 1}, {WINDOW, WINDOW}, {WINDOW + 1, WINDOW},
                        {2 * WINDOW + 777, WINDOW}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const auto contents = numbered_bytes(static_cast<std::size_t>(c.length), 0);
    const FileStreamPtr stream(stream_open(make_file("f.bin", contents).c_str(), STREAM_READ));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->capacity, c.window);
    EXPECT_EQ(stream_size(stream.get()), c.length);
    EXPECT_EQ(stream_at_end(stream.get()), c.length == 0);

    // Read the whole file in odd-sized pieces, across window refills.
    std::vector<std::uint8_t> got(contents.size() + 1000);
    std::int32_t total = 0;
    while (!stream_at_end(stream.get())) {
      const std::int32_t n = stream_read(stream.get(), got.data() + total, 999);
      ASSERT_GT(n, 0);
      total += n;
    }
    got.resize(static_cast<std::size_t>(total));
    EXPECT_EQ(got, contents);
    EXPECT_EQ(stream_read(stream.get(), got.data(), 10), 0);
    EXPECT_EQ(stream_get_byte(stream.get()), 0);
  }
}

TEST_F(FileStreamTest, ReadAskingForMoreThanRemainsReturnsWhatRemained) {
  const auto contents = numbered_bytes(60, 9);
  const FileStreamPtr stream(stream_open(make_file("f.bin", contents).c_str(), STREAM_READ));
  ASSERT_NE(stream, nullptr);
  std::vector<std::uint8_t> got(100, 0xAA);
  EXPECT_EQ(stream_read(stream.get(), got.data(), 10), 10);
  EXPECT_EQ(stream_read(stream.get(), got.data() + 10, 90), 50);
  EXPECT_TRUE(stream_at_end(stream.get()));
  EXPECT_TRUE(std::equal(contents.begin(), contents.end(), got.begin()));
  EXPECT_EQ(got[60], 0xAA);  // nothing stored past what the file held
}

TEST_F(FileStreamTest, SeekClampsToTheFile) {
  struct Case {
    std::int32_t start;
    std::int32_t offset;
    std::int32_t whence;
    std::int32_t expected;
  };
  const Case cases[] = {
      {0, -5, 0, 0},          {0, 1010, 0, 1000},     {0, 400, 0, 400},     {0, 123, 9, 123},
      {0, 10, 2, 990},        {0, 0, 2, 1000},        {0, -10, 2, 1000},    {0, 1001, 2, 0},
      {500, -3, 1, 497},      {500, 3, 1, 503},       {500, -600, 1, 0},    {500, 600, 1, 1000},
      {500, LARGEST, 1, 1000}, {500, SMALLEST, 1, 0}, {0, SMALLEST, 2, 1000}, {0, LARGEST, 2, 0},
  };
  const auto contents = numbered_bytes(1000, 0);
  const std::string file = make_file("f.bin", contents);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << " offset " << c.offset << " whence " << c.whence);
    const FileStreamPtr stream(stream_open(file.c_str(), STREAM_READ));
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream_seek(stream.get(), c.start, 0), c.start);
    EXPECT_EQ(stream_seek(stream.get(), c.offset, c.whence), c.expected);
    EXPECT_EQ(stream->position, c.expected);
    if (c.expected < 1000) {
      EXPECT_EQ(stream_get_byte(stream.get()), contents[static_cast<std::size_t>(c.expected)]);
    } else {
      EXPECT_TRUE(stream_at_end(stream.get()));
    }
  }
}

TEST_F(FileStreamTest, SeekInsideTheWindowDoesNotTouchTheFile) {
  const std::size_t length = WINDOW + 1000;
  const auto before = numbered_bytes(length, 0);
  const auto after = numbered_bytes(length, 1);
  const std::string file = make_file("f.bin", before);
  const FileStreamPtr stream(stream_open(file.c_str(), STREAM_READ));
  ASSERT_NE(stream, nullptr);
  std::uint8_t first[3] = {};
  ASSERT_EQ(stream_read(stream.get(), first, 3), 3);

  // Rewrite the file in place: only bytes read from the file from now on
  // carry the new values.
  write_bytes(file, after);
  EXPECT_EQ(stream_seek(stream.get(), 0, 0), 0);
  EXPECT_EQ(stream_get_byte(stream.get()), before[0]);
  EXPECT_EQ(stream_seek(stream.get(), WINDOW + 5, 0), WINDOW + 5);
  EXPECT_EQ(stream_get_byte(stream.get()), after[WINDOW + 5]);
  EXPECT_EQ(stream_seek(stream.get(), 0, 0), 0);
  EXPECT_EQ(stream_get_byte(stream.get()), after[0]);
}

// A file that is shorter than it was at open ends where its bytes end,
// instead of reading on as invented zero bytes.
TEST_F(FileStreamTest, FileThatShrankEndsWhereItsBytesEnd) {
  struct Case {
    std::int32_t length;
    std::int32_t read_first;  // bytes read before the file is cut
    std::int32_t cut_to;
  };
  const Case cases[] = {{1000, 0, 400}, {1000, 0, 0}, {2 * WINDOW, 10, WINDOW + 50}, {2 * WINDOW, 10, WINDOW}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " cut to " << c.cut_to);
    const auto contents = numbered_bytes(static_cast<std::size_t>(c.length), 0);
    const std::string file = make_file("f.bin", contents);
    const FileStreamPtr stream(stream_open(file.c_str(), STREAM_READ));
    ASSERT_NE(stream, nullptr);
    std::vector<std::uint8_t> got(contents.size());
    ASSERT_EQ(stream_read(stream.get(), got.data(), c.read_first), c.read_first);
    fs::resize_file(file, static_cast<std::uintmax_t>(c.cut_to));

    const std::int32_t rest = stream_read(stream.get(), got.data() + c.read_first, c.length);
    EXPECT_EQ(c.read_first + rest, c.cut_to);
    EXPECT_TRUE(stream_at_end(stream.get()));
    EXPECT_EQ(stream_size(stream.get()), c.cut_to);
    got.resize(static_cast<std::size_t>(c.cut_to));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), contents.begin()));
  }
}

// ---------------------------------------------------------------------------
// Write streams.

TEST_F(FileStreamTest, FullWriteBufferIsHandedOnOnlyWhenOneMoreByteArrives) {
  const auto contents = numbered_bytes(WRITE_BUFFER + 1, 3);
  const std::string file = path("out.bin");
  FileStreamPtr stream(stream_open(file.c_str(), STREAM_WRITE));
  ASSERT_NE(stream, nullptr);
  for (std::int32_t i = 0; i < WRITE_BUFFER; ++i) stream_put_byte(stream.get(), contents[static_cast<std::size_t>(i)]);
  EXPECT_EQ(length_on_disk(file), 0u);
  EXPECT_EQ(stream->fill, WRITE_BUFFER);
  stream_put_byte(stream.get(), contents.back());
  EXPECT_EQ(length_on_disk(file), static_cast<std::uintmax_t>(WRITE_BUFFER));
  EXPECT_EQ(stream->fill, 1);
  stream.reset();
  EXPECT_EQ(read_bytes(file), contents);
}

TEST_F(FileStreamTest, FlushAndCloseWriteWhatIsPending) {
  const std::string file = path("out.bin");
  FileStreamPtr stream(stream_open(file.c_str(), STREAM_WRITE));
  ASSERT_NE(stream, nullptr);
  const std::uint8_t bytes[] = {0x00, 0x1A, 0xE5, 0xFF};
  EXPECT_EQ(stream_write(stream.get(), bytes, 4), 4);
  stream_flush(stream.get());
  EXPECT_EQ(length_on_disk(file), 4u);
  stream_write_string(stream.get(), "A:B\n");
  EXPECT_EQ(length_on_disk(file), 4u);
  EXPECT_FALSE(stream_write_failed(stream.get()));
  stream.reset();
  EXPECT_EQ(read_bytes(file), (std::vector<std::uint8_t>{0x00, 0x1A, 0xE5, 0xFF, 'A', ':', 'B', '\n'}));
}

TEST_F(FileStreamTest, WriteStreamReplacesAnExistingFile) {
  const std::string file = make_file("out.bin", numbered_bytes(5000, 0));
  const FileStreamPtr stream(stream_open(file.c_str(), STREAM_WRITE));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(length_on_disk(file), 0u);
}

// Bytes the file system refuses are lost, but the stream says so.
TEST_F(FileStreamTest, RefusedWriteIsRemembered) {
  const FileStreamPtr stream(stream_open("/dev/full", STREAM_WRITE));
  if (!stream) GTEST_SKIP() << "no /dev/full here";
  const auto bytes = numbered_bytes(100, 0);
  stream_write(stream.get(), bytes.data(), 100);
  EXPECT_FALSE(stream_write_failed(stream.get()));  // still pending
  EXPECT_EQ(stream_failure(stream.get()), SystemError{});
  stream_flush(stream.get());
  EXPECT_TRUE(stream_write_failed(stream.get()));
  EXPECT_EQ(stream->fill, 0);
  EXPECT_EQ(stream_failure(stream.get()), SystemError{ENOSPC});
  EXPECT_EQ(platform_error_text(stream_failure(stream.get())), "No space left on device");
}

// ---------------------------------------------------------------------------
// Replacing write streams.

// While it is set, this process may write no file beyond `bytes` bytes: a
// write past that fails (EFBIG) as on a full disc, instead of raising
// SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = nullptr;
};

// A new file's stream that cannot be made says why, as does a write that
// meets a file-size limit and the rename of a file whose name was taken.
TEST_F(FileStreamTest, StreamsBesideTheirTargetTellWhyTheyFailed) {
  SystemError failure;
  EXPECT_EQ(FileStreamPtr(stream_create_beside(path("missing/new.dsk").c_str(), &failure)), nullptr);
  EXPECT_EQ(failure, SystemError{ENOENT});

  const auto bytes = numbered_bytes(4096, 1);
  FileStreamPtr stream(stream_create_beside(path("big.dsk").c_str(), &failure));
  ASSERT_NE(stream, nullptr);
  {
    const FileSizeLimit limit(1024);
    stream_write_at_once(stream.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_FALSE(stream_complete(stream.get()));
  }
  EXPECT_EQ(stream_failure(stream.get()), SystemError{EFBIG});

  stream.reset(stream_create_beside(path("taken.dsk").c_str(), &failure));
  ASSERT_NE(stream, nullptr);
  stream_write(stream.get(), bytes.data(), 10);
  ASSERT_TRUE(stream_complete(stream.get()));
  write_bytes(path("taken.dsk"), bytes);
  EXPECT_FALSE(stream_publish(stream.get()));
  EXPECT_EQ(stream_failure(stream.get()), SystemError{EEXIST});
}

// Writes `bytes` through a replacing stream for `file`, finished or (when
// `finish` is false) abandoned; returns what stream_finish said.
bool replace_with(const std::string& file, const std::vector<std::uint8_t>& bytes, bool finish) {
  FileStreamPtr stream(stream_open_replacing(file.c_str()));
  EXPECT_NE(stream, nullptr);
  if (!stream) return false;
  stream_write(stream.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return finish && stream_finish(stream.get());
}

// Finished, abandoned, or cut short by a full disc: the folder afterwards
// holds the new file, the old file unchanged, or nothing, and never a
// temporary file.
TEST_F(FileStreamTest, ReplacingStreamLeavesACompleteFileOrTheOldOne) {
  const auto old_bytes = numbered_bytes(3000, 1);
  const auto new_bytes = numbered_bytes(100000, 2);  // longer than the write buffer
  struct Case {
    const char* what;
    bool existed;
    bool finish;
    rlim_t size_limit;  // 0: none
    bool finished;
    std::set<std::string> left;  // names in the folder afterwards
  };
  const Case cases[] = {
      {"new file, finished", false, true, 0, true, {"out.bin"}},
      {"new file, abandoned", false, false, 0, false, {}},
      {"new file, disc full", false, true, 50000, false, {}},
      {"old file, finished", true, true, 0, true, {"out.bin"}},
      {"old file, abandoned", true, false, 0, false, {"out.bin"}},
      {"old file, disc full", true, true, 50000, false, {"out.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path("out.bin"));
    if (c.existed) make_file("out.bin", old_bytes);
    bool finished = false;
    if (c.size_limit != 0) {
      const FileSizeLimit limit(c.size_limit);
      finished = replace_with(path("out.bin"), new_bytes, c.finish);
    } else {
      finished = replace_with(path("out.bin"), new_bytes, c.finish);
    }
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(korlix::testing::folder_names(scratch_.path()), c.left);
    if (c.finished) {
      EXPECT_EQ(read_bytes(path("out.bin")), new_bytes);
    } else if (c.existed) {
      EXPECT_EQ(read_bytes(path("out.bin")), old_bytes);
    }
  }
}

// An existing file keeps its bytes while its copy is written beside it.
TEST_F(FileStreamTest, ReplacingStreamWritesBesideTheOldFile) {
  const std::string file = make_file("out.bin", numbered_bytes(10, 0));
  FileStreamPtr stream(stream_open_replacing(file.c_str()));
  ASSERT_NE(stream, nullptr);
  const auto bytes = numbered_bytes(WRITE_BUFFER + 5, 3);
  stream_write(stream.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_EQ(read_bytes(file), numbered_bytes(10, 0));
  EXPECT_EQ(korlix::testing::folder_names(scratch_.path()).size(), 2u);
  EXPECT_TRUE(stream_finish(stream.get()));
  EXPECT_EQ(read_bytes(file), bytes);
  EXPECT_EQ(korlix::testing::folder_names(scratch_.path()), std::set<std::string>{"out.bin"});
  // A finished stream takes no more bytes, and says so.
  stream_write(stream.get(), bytes.data(), 10);
  stream_flush(stream.get());
  EXPECT_TRUE(stream_write_failed(stream.get()));
  EXPECT_FALSE(stream_finish(stream.get()));
  stream.reset();
  EXPECT_EQ(read_bytes(file), bytes);
}

// The copy that is to replace a file is made with the old file's bits
// before its first byte, so bytes of a file closed to others are never open
// to them, even with a umask that takes nothing away; the file left in its
// place keeps those bits.
TEST_F(FileStreamTest, ReplacingStreamsCopyIsNoMoreOpenThanTheOldFile) {
  const std::string file = make_file("out.bin", numbered_bytes(10, 0));
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const mode_t old_mask = ::umask(0);
  FileStreamPtr stream(stream_open_replacing(file.c_str()));
  ::umask(old_mask);
  ASSERT_NE(stream, nullptr);
  std::set<std::string> names = korlix::testing::folder_names(scratch_.path());
  names.erase("out.bin");
  ASSERT_EQ(names.size(), 1u);
  struct stat copy {};
  ASSERT_EQ(::stat(path(*names.begin()).c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 07777, 0600u);
  EXPECT_EQ(copy.st_size, 0);
  const auto bytes = numbered_bytes(100, 1);
  stream_write(stream.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_TRUE(stream_finish(stream.get()));
  struct stat replaced {};
  ASSERT_EQ(::stat(file.c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0600u);
  EXPECT_EQ(read_bytes(file), bytes);
}

// Only a regular file this process may write is replaced, and never through
// a link: nothing at the other end of a link changes, a FIFO is not opened
// (which would wait for a reader), a read-only file is left alone.
TEST_F(FileStreamTest, ReplacingStreamWritesNoOtherKindOfPath) {
  const discbuilder::ScratchDir outside;
  const std::string target = (outside / "target.bin").string();
  write_bytes(target, numbered_bytes(20, 0));
  fs::create_symlink(target, path("link.bin"));
  fs::create_symlink(outside / "absent.bin", path("dangling.bin"));
  ASSERT_EQ(mkfifo(path("fifo.bin").c_str(), 0600), 0);
  fs::create_directory(path("folder.bin"));
  const std::string read_only = make_file("read-only.bin", numbered_bytes(30, 0));
  fs::permissions(read_only, fs::perms::owner_read);
  const bool privileged = ::access(read_only.c_str(), W_OK) == 0;  // root writes anything
  for (const char* name : {"link.bin", "dangling.bin", "fifo.bin", "folder.bin", "read-only.bin",
                           "no/such/folder.bin"}) {
    SCOPED_TRACE(name);
    if (privileged && std::string(name) == "read-only.bin") continue;
    EXPECT_EQ(stream_open_replacing(path(name).c_str()), nullptr);
  }
  EXPECT_EQ(stream_open_replacing(nullptr), nullptr);
  EXPECT_EQ(stream_open_replacing(""), nullptr);
  EXPECT_EQ(read_bytes(target), numbered_bytes(20, 0));
  EXPECT_EQ(korlix::testing::folder_names(outside.path()), std::set<std::string>{"target.bin"});
  EXPECT_EQ(korlix::testing::folder_names(scratch_.path()),
            (std::set<std::string>{"link.bin", "dangling.bin", "fifo.bin", "folder.bin", "read-only.bin"}));
}

// A new-file stream takes a free name only: an existing file, a link (even
// a dangling one), a FIFO or a folder is left as it was. Its file stays when
// finished and is removed when abandoned.
TEST_F(FileStreamTest, NewFileStreamTakesOnlyAFreeName) {
  const std::string file = make_file("file.bin", numbered_bytes(10, 0));
  fs::create_symlink(file, path("link.bin"));
  fs::create_symlink(path("absent.bin"), path("dangling.bin"));
  ASSERT_EQ(mkfifo(path("fifo.bin").c_str(), 0600), 0);
  fs::create_directory(path("folder.bin"));
  for (const char* name :
       {"file.bin", "link.bin", "dangling.bin", "fifo.bin", "folder.bin", "no/such/folder.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(stream_create_new(path(name).c_str()), nullptr);
  }
  EXPECT_EQ(stream_create_new(nullptr), nullptr);
  EXPECT_EQ(stream_create_new(""), nullptr);
  EXPECT_EQ(read_bytes(file), numbered_bytes(10, 0));
  const std::set<std::string> before = korlix::testing::folder_names(scratch_.path());

  const auto bytes = numbered_bytes(WRITE_BUFFER + 5, 1);
  for (const bool finish : {false, true}) {
    SCOPED_TRACE(finish ? "finished" : "abandoned");
    FileStreamPtr stream(stream_create_new(path("new.bin").c_str()));
    ASSERT_NE(stream, nullptr);
    stream_write(stream.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(finish && stream_finish(stream.get()), finish);
    stream.reset();
    EXPECT_EQ(fs::exists(path("new.bin")), finish);
  }
  EXPECT_EQ(read_bytes(path("new.bin")), bytes);
  std::set<std::string> after = before;
  after.insert("new.bin");
  EXPECT_EQ(korlix::testing::folder_names(scratch_.path()), after);
}

// ---------------------------------------------------------------------------
// Streams that cannot do what is asked.

TEST_F(FileStreamTest, NullStreamDoesNothing) {
  const std::uint8_t bytes[] = {1, 2, 3};
  std::uint8_t got[3] = {7, 7, 7};
  stream_close(nullptr);
  stream_flush(nullptr);
  stream_put_byte(nullptr, 1);
  stream_write_string(nullptr, "text");
  EXPECT_EQ(stream_size(nullptr), 0);
  EXPECT_TRUE(stream_at_end(nullptr));
  EXPECT_EQ(stream_get_byte(nullptr), 0);
  EXPECT_EQ(stream_read(nullptr, got, 3), 0);
  EXPECT_EQ(got[0], 7);
  EXPECT_EQ(stream_write(nullptr, bytes, 3), 3);
  EXPECT_EQ(stream_seek(nullptr, 5, 0), 0);
  EXPECT_FALSE(stream_write_failed(nullptr));
}

TEST_F(FileStreamTest, EachKindRefusesTheOtherKindsOperations) {
  const auto contents = numbered_bytes(10, 0);
  const std::string input = make_file("in.bin", contents);
  {
    const FileStreamPtr reader(stream_open(input.c_str(), STREAM_READ));
    ASSERT_NE(reader, nullptr);
    stream_put_byte(reader.get(), 0xAA);
    EXPECT_EQ(stream_write(reader.get(), contents.data(), 10), 10);
    stream_write_string(reader.get(), "text");
    stream_flush(reader.get());
    EXPECT_EQ(stream_get_byte(reader.get()), contents[0]);
  }
  EXPECT_EQ(read_bytes(input), contents);

  const FileStreamPtr writer(stream_open(path("out.bin").c_str(), STREAM_WRITE));
  ASSERT_NE(writer, nullptr);
  std::uint8_t got[3] = {7, 7, 7};
  EXPECT_EQ(stream_size(writer.get()), 0);
  EXPECT_TRUE(stream_at_end(writer.get()));
  EXPECT_EQ(stream_get_byte(writer.get()), 0);
  EXPECT_EQ(stream_read(writer.get(), got, 3), 0);
  EXPECT_EQ(stream_seek(writer.get(), 5, 0), 0);
}

// The read bit alone decides the kind, for every operation alike.
TEST_F(FileStreamTest, ReadBitAloneDecidesTheKind) {
  const auto contents = numbered_bytes(10, 0);
  const std::string input = make_file("in.bin", contents);
  {
    const FileStreamPtr both(stream_open(input.c_str(), STREAM_READ | STREAM_WRITE));
    ASSERT_NE(both, nullptr);
    stream_put_byte(both.get(), 0xAA);
    EXPECT_EQ(stream_get_byte(both.get()), contents[0]);
  }
  EXPECT_EQ(read_bytes(input), contents);

  const std::string output = path("out.bin");
  {
    const FileStreamPtr neither(stream_open(output.c_str(), 0));
    ASSERT_NE(neither, nullptr);
    stream_write_string(neither.get(), "ok");
  }
  EXPECT_EQ(read_bytes(output), (std::vector<std::uint8_t>{'o', 'k'}));
}

TEST_F(FileStreamTest, OpenFailsCleanly) {
  make_file("in.bin", numbered_bytes(10, 0));
  struct Case {
    const char* what;
    std::string path;
    std::int32_t mode;
    std::int32_t allocations_before_failure;  // -1: none injected
  };
  const Case cases[] = {
      {"missing file", path("missing.bin"), STREAM_READ, -1},
      {"folder for reading", scratch_.path().string(), STREAM_READ, -1},
      {"missing folder", path("no/such/out.bin"), STREAM_WRITE, -1},
      {"folder for writing", scratch_.path().string(), STREAM_WRITE, -1},
      {"read stream record", path("in.bin"), STREAM_READ, 0},
      {"read window", path("in.bin"), STREAM_READ, 1},
      {"write stream record", path("out.bin"), STREAM_WRITE, 0},
      {"write buffer", path("out.bin"), STREAM_WRITE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memory_fail_after(c.allocations_before_failure);
    EXPECT_EQ(stream_open(c.path.c_str(), c.mode), nullptr);
    memory_fail_after(-1);
  }
  EXPECT_EQ(stream_open(nullptr, STREAM_READ), nullptr);
}

// ---------------------------------------------------------------------------
// Path helpers.

TEST_F(FileHelpersTest, MissingEmptyAndOrdinaryFiles) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> contents;  // written unless the name is "missing"
    bool exists;
  };
  const Case cases[] = {{"missing", {}, false}, {"empty", {}, true}, {"five", {1, 2, 3, 0, 5}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.exists ? make_file(c.name, c.contents) : path(c.name);
    EXPECT_EQ(file_size(file.c_str()), static_cast<std::int32_t>(c.contents.size()));
    EXPECT_EQ(file_exists(file.c_str()), c.exists);
    EXPECT_FALSE(is_directory(file.c_str()));
    LoadedBytes loaded = {9, 9};  // a failed load leaves it empty
    EXPECT_EQ(file_load(file.c_str(), loaded), !c.contents.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(loaded.begin(), loaded.end()), c.contents);
  }
}

TEST_F(FileHelpersTest, AFolder) {
  const std::string folder = scratch_.path().string();
  EXPECT_TRUE(is_directory(folder.c_str()));
  EXPECT_TRUE(is_directory((folder + "/").c_str()));
  EXPECT_EQ(file_size(folder.c_str()), 0);
  LoadedBytes loaded;
  EXPECT_FALSE(file_load(folder.c_str(), loaded));
  EXPECT_FALSE(is_directory(nullptr));
  EXPECT_EQ(file_size(nullptr), 0);
  EXPECT_FALSE(file_exists(nullptr));
  EXPECT_FALSE(file_load(nullptr, loaded));
}

// The file read back in pieces holds the bytes meant only when every piece
// and the length agree: a difference in the last byte of a piece, in the
// first of the next, or in the last of the file, and a file a byte short
// or long, are all told.
TEST_F(FileHelpersTest, FileHoldsComparesEveryPieceAndTheLength) {
  const std::size_t length = 2 * READ_BACK_PIECE + 100;
  const std::vector<std::uint8_t> meant = numbered_bytes(length, 7);
  const std::string file = make_file("f.bin", meant);
  EXPECT_TRUE(file_holds(file.c_str(), meant, nullptr));
  const std::size_t changed_at[] = {0, READ_BACK_PIECE - 1, READ_BACK_PIECE, length - 1};
  for (const std::size_t at : changed_at) {
    SCOPED_TRACE(at);
    std::vector<std::uint8_t> other = meant;
    other[at] ^= 1;
    EXPECT_FALSE(file_holds(file.c_str(), other, nullptr));
  }
  EXPECT_FALSE(file_holds(file.c_str(), std::span(meant).first(length - 1), nullptr));
  std::vector<std::uint8_t> longer = meant;
  longer.push_back(0);
  EXPECT_FALSE(file_holds(file.c_str(), longer, nullptr));
  EXPECT_FALSE(file_holds(make_file("empty", {}).c_str(), {}, nullptr));
  EXPECT_FALSE(file_holds(path("missing").c_str(), meant, nullptr));
  EXPECT_FALSE(file_holds(scratch_.path().string().c_str(), meant, nullptr));
  EXPECT_FALSE(file_holds(nullptr, meant, nullptr));
}

TEST_F(FileHelpersTest, FileLoadFailsWhenMemoryIsShort) {
  const std::string file = make_file("f.bin", numbered_bytes(100, 0));
  LoadedBytes loaded;
  memory_fail_after(0);
  EXPECT_FALSE(file_load(file.c_str(), loaded));
  memory_fail_after(-1);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(file_load(file.c_str(), loaded));
  EXPECT_EQ(std::vector<std::uint8_t>(loaded.begin(), loaded.end()), numbered_bytes(100, 0));
}

// A file up to the limit is loaded whole, of a longer one only its head;
// either way its whole length is told, also beyond 2 GiB, and the bytes
// start on a page boundary.
TEST_F(FileHelpersTest, BoundedLoadTakesTheHeadOfALongFile) {
  const std::string file = make_file("f.bin", numbered_bytes(1000, 0));
  struct Case {
    std::int64_t limit, head;
    std::size_t loaded;
  };
  const Case cases[] = {{1000, 10, 1000}, {2000, 0, 1000}, {999, 10, 10}, {999, 0, 0}, {999, 999, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", head " << c.head);
    LoadedBytes loaded;
    std::int64_t whole = 0;
    EXPECT_TRUE(file_load_bounded(file.c_str(), c.limit, c.head, loaded, whole));
    EXPECT_EQ(whole, 1000);
    const auto expected = numbered_bytes(1000, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(loaded.begin(), loaded.end()),
              std::vector<std::uint8_t>(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(c.loaded)));
    if (!loaded.empty()) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(loaded.data()) % LOAD_ALIGNMENT, 0u);
    }
  }
  LoadedBytes loaded;
  std::int64_t whole = 0;
  EXPECT_FALSE(file_load_bounded(file.c_str(), 100, 200, loaded, whole));  // a head longer than the limit
  EXPECT_FALSE(file_load_bounded(make_file("empty.bin", {}).c_str(), 100, 10, loaded, whole));
  EXPECT_FALSE(file_load_bounded(path("missing.bin").c_str(), 100, 10, loaded, whole));

  const std::string big = make_file("big.bin", numbered_bytes(300, 0));
  std::error_code error;
  fs::resize_file(big, std::uintmax_t{3} << 30, error);
  if (error) GTEST_SKIP() << "the file system refuses a sparse file of 3 GiB";
  EXPECT_TRUE(file_load_bounded(big.c_str(), 1 << 24, 256, loaded, whole));
  EXPECT_EQ(whole, std::int64_t{3} << 30);
  const auto head = numbered_bytes(256, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(loaded.begin(), loaded.end()), head);
}

// Lengths are signed 32-bit: a longer file is refused rather than seen as a
// wrapped (negative or short) length. Sparse files cost no disc space.
TEST_F(FileHelpersTest, FilesOf2GiBOrMoreAreRefused) {
  struct Case {
    std::uintmax_t length;
    bool accepted;
  };
  const Case cases[] = {{std::uintmax_t{1} << 31, false}, {(std::uintmax_t{1} << 32) + 5, false},
                        {std::uintmax_t{LARGEST}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string file = make_file("big.bin", {});
    std::error_code error;
    fs::resize_file(file, c.length, error);
    if (error) GTEST_SKIP() << "the file system refuses a sparse file of " << c.length << " bytes";

    const FileStreamPtr stream(stream_open(file.c_str(), STREAM_READ));
    if (!c.accepted) {
      EXPECT_EQ(stream, nullptr);
      EXPECT_EQ(file_size(file.c_str()), 0);
      LoadedBytes loaded;
      EXPECT_FALSE(file_load(file.c_str(), loaded));
      continue;
    }
    EXPECT_EQ(file_size(file.c_str()), LARGEST);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_size(stream.get()), LARGEST);
    EXPECT_EQ(stream->capacity, WINDOW);
    EXPECT_EQ(stream_seek(stream.get(), 1, 2), LARGEST - 1);
    EXPECT_EQ(stream_seek(stream.get(), LARGEST, 1), LARGEST);
    EXPECT_EQ(stream_seek(stream.get(), 1, 2), LARGEST - 1);
    std::uint8_t last[4] = {7, 7, 7, 7};
    EXPECT_EQ(stream_read(stream.get(), last, 4), 1);
    EXPECT_EQ(last[0], 0);
    EXPECT_TRUE(stream_at_end(stream.get()));
  }
}

// stream_write copies whole runs of bytes into the write buffer. These cases
// check that a long run still reaches the file in buffer-sized pieces, that
// a full buffer waits for the next byte as it does with stream_put_byte, and
// that runs and single bytes mix in order.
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
// A file is read to its end, whatever its reported size, and never more
// than one byte past the limit: lengths on each side of the limit and of
// the first read's guess.
TEST_F(FileHelpersTest, ReadToEndStopsOneBytePastTheLimit) {
  constexpr std::int64_t LIMIT = 5000;
  const struct {
    std::size_t length;
    std::size_t read;
  } cases[] = {{0, 0}, {1, 1}, {4999, 4999}, {5000, 5000}, {5001, 5001}, {5002, 5001}, {300000, 5001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<std::uint8_t> bytes = numbered_bytes(c.length, 3);
    LoadedBytes out;
    ReadProblem problem;
    ASSERT_TRUE(file_read_to_end(make_file("f.bin", bytes).c_str(), LIMIT, out, problem));
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()),
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.read)));
  }
  // /proc reports 0 bytes for a file that holds more.
  LoadedBytes out;
  ReadProblem problem;
  if (fs::exists("/proc/version")) {
    ASSERT_TRUE(file_read_to_end("/proc/version", LIMIT, out, problem));
    EXPECT_GT(out.size(), 0u);
  }
}

// Why a file could not be read: the system's words when a call failed,
// else that it is no regular file.
TEST_F(FileHelpersTest, ReadToEndTellsWhy) {
  LoadedBytes out;
  ReadProblem problem;
  EXPECT_FALSE(file_read_to_end(path("missing").c_str(), 100, out, problem));
  EXPECT_FALSE(problem.not_regular);
  EXPECT_EQ(problem.system_reason, "No such file or directory");
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(file_read_to_end(path("pipe").c_str(), 100, out, problem));
  EXPECT_TRUE(problem.not_regular);
  EXPECT_EQ(problem.system_reason, "");
  EXPECT_FALSE(file_read_to_end(scratch_.path().string().c_str(), 100, out, problem));
  EXPECT_TRUE(problem.not_regular);
  EXPECT_TRUE(out.empty());
}

}  // namespace korlix
