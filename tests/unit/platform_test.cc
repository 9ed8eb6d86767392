// The platform layer: one file however its path is spelled, and the
// characters and names that the file system of the build's own system
// refuses or reserves.
#include "fileio/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;

class PlatformTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (scratch_ / name).string(); }

  ScratchDir scratch_;
};

TEST_F(PlatformTest, SameFileHoweverSpelled) {
  const std::string a = path("a.img");
  const std::string b = path("b.img");
  write_bytes(a, numbered_bytes(10, 0));
  write_bytes(b, numbered_bytes(10, 0));
  fs::create_directory(scratch_ / "sub");
  const std::string roundabout = (scratch_ / "sub" / ".." / "." / "a.img").string();
  EXPECT_TRUE(platform_same_file(a.c_str(), a.c_str()));
  EXPECT_TRUE(platform_same_file(a.c_str(), roundabout.c_str()));
  EXPECT_FALSE(platform_same_file(a.c_str(), b.c_str()));
  EXPECT_FALSE(platform_same_file(a.c_str(), path("missing.img").c_str()));
  EXPECT_FALSE(platform_same_file(path("missing.img").c_str(), path("missing.img").c_str()));
  EXPECT_FALSE(platform_same_file(a.c_str(), nullptr));

  std::error_code error;
  fs::create_hard_link(a, scratch_ / "link.img", error);
  if (error) GTEST_SKIP() << "no hard links here";
  EXPECT_TRUE(platform_same_file(a.c_str(), path("link.img").c_str()));
}

TEST(PlatformNames, UnsafeCharactersAndReservedNames) {
  struct CharCase {
    char c;
    bool unsafe;
  };
  struct NameCase {
    const char* name;
    bool reserved;
  };
#ifdef _WIN32
  EXPECT_EQ(platform_path_separator, '\\');
  EXPECT_TRUE(platform_has_drive_designators);
  const CharCase chars[] = {{'\0', true}, {'\x1F', true}, {'\x7F', true}, {'/', true},  {'\\', true},
                            {':', true},  {'*', true},    {'?', true},    {'"', true},  {'<', true},
                            {'>', true},  {'|', true},    {'A', false},   {' ', false}, {'.', false},
                            {'~', false}, {'\x80', false}};
  const NameCase names[] = {{"CON", true},      {"con.txt", true}, {"Prn.Asm", true}, {"AUX", true},
                            {"nul", true},      {"COM1", true},    {"com9.x", true},  {"LPT1", true},
                            {"Lpt9.bas", true}, {"CON  ", true},   {"COM0", false},   {"COM10", false},
                            {"LPT", false},     {"CONX", false},   {"ACON", false},   {"", false},
                            {"X.CON", false}};
#else
  EXPECT_EQ(platform_path_separator, '/');
  EXPECT_FALSE(platform_has_drive_designators);
  const CharCase chars[] = {{'\0', true}, {'\x1F', true}, {'\x7F', true}, {'/', true},  {'\\', false},
                            {':', false}, {'*', false},   {'?', false},   {'A', false}, {' ', false},
                            {'.', false}, {'~', false},   {'\x80', false}};
  const NameCase names[] = {{"CON", false}, {"prn.asm", false}, {"COM1", false}, {"NUL", false}};
#endif
  for (const CharCase& c : chars) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    EXPECT_EQ(platform_is_unsafe_name_char(c.c), c.unsafe);
  }
  for (const NameCase& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(platform_is_reserved_name(n.name), n.reserved);
  }
}

}  // namespace
}  // namespace korlix::testing
