// The POSIX platform layer: opening only regular files for reading,
// without ever waiting.
#include "fileio/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "discbuilder/disc_builder.h"

namespace korlix {
namespace {

namespace fs = std::filesystem;
using korlix::discbuilder::read_bytes;
using korlix::discbuilder::ScratchDir;
using korlix::discbuilder::write_bytes;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A folder holding one path of every kind.
class PlatformPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bytes(at("file"), std::vector<std::uint8_t>{1, 2, 3});
    write_bytes(at("read-only"), std::vector<std::uint8_t>{4});
    fs::permissions(at("read-only"), fs::perms::owner_read);
    fs::create_symlink(at("file"), at("link"));
    fs::create_symlink(at("absent"), at("dangling"));
    fs::create_directory(at("folder"));
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  }
  std::string at(const std::string& name) const { return (scratch / name).string(); }
  // root may write a file whatever its permissions say.
  bool privileged() const { return ::access(at("read-only").c_str(), W_OK) == 0; }

  ScratchDir scratch;
};

// A FIFO with no writer would block an ordinary open for ever.
TEST_F(PlatformPaths, OnlyRegularFilesOpenForReading) {
  for (const char* name : {"file", "link", "read-only"}) {
    SCOPED_TRACE(name);
    const FilePtr file(platform_open_read(at(name).c_str()));
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(platform_file_length(file.get()), std::string(name) == "read-only" ? 1 : 3);
  }
  for (const std::string& path : {at("fifo"), at("folder"), at("dangling"), at("missing"), std::string("/dev/null"),
                                  std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FilePtr(platform_open_read(path.c_str())), nullptr);
  }
}

}  // namespace
}  // namespace korlix
