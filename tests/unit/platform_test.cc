// The platform layer: one file however its path is spelled, the characters
// and names that the file system of the build's own system refuses or
// reserves; what a path names, links not followed; opening only regular
// files for reading, without ever waiting; creating a name exclusively,
// replacing a file, making folders.
#include "fileio/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;

// Fixture for tests that put their own files in a scratch folder. path() joins a bare name to that
// folder and creates nothing, so a test can name a missing file as easily as one it has written.
// GoogleTest builds a fresh fixture object for each test, so no test sees another's scratch_.
class PlatformTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (scratch_ / name).string(); }

  ScratchDir scratch_;
};

// Both images are written with equal bytes, so comparing contents would take them for one file.
// The expectations hold only if the identity of the file is compared.
TEST_F(PlatformTest, SameFileHoweverSpelled) {
  const std::string a = path("a.img");
  const std::string b = path("b.img");
  write_bytes(a, numbered_bytes(10, 0));
  write_bytes(b, numbered_bytes(10, 0));
  fs::create_directory(scratch_ / "sub");
  // The path keeps its ".." and "." because operator/ does not normalise, so the system has to
  // resolve them. That is also why "sub" must exist: POSIX cannot step through "sub/.." when there
  // is no such folder.
  const std::string roundabout = (scratch_ / "sub" / ".." / "." / "a.img").string();
  EXPECT_TRUE(platform_same_file(a.c_str(), a.c_str()));
  EXPECT_TRUE(platform_same_file(a.c_str(), roundabout.c_str()));
  EXPECT_FALSE(platform_same_file(a.c_str(), b.c_str()));
  EXPECT_FALSE(platform_same_file(a.c_str(), path("missing.img").c_str()));
  // Equal spelling is not enough: a path that leads to no file is not the same file even as
  // itself.
  EXPECT_FALSE(platform_same_file(path("missing.img").c_str(), path("missing.img").c_str()));
  EXPECT_FALSE(platform_same_file(a.c_str(), nullptr));

  // The overload with an error_code reports failure instead of throwing, so a file system without
  // hard links skips the rest of the test. GTEST_SKIP returns at this point, after the checks
  // above have run.
  std::error_code error;
  fs::create_hard_link(a, scratch_ / "link.img", error);
  if (error) GTEST_SKIP() << "no hard links here";
  // A hard link is a second name for one file, and no tidying of either spelling turns one name
  // into the other.
  EXPECT_TRUE(platform_same_file(a.c_str(), path("link.img").c_str()));
}

// The folder that holds the file a path leads to at last, through links
// and other spellings; a folder's holder is its parent.
TEST_F(PlatformTest, HoldingFolderOfWhatAPathLeadsTo) {
  fs::create_directories(scratch_ / "store" / "deep");
  write_bytes(path("store/deep/a.img"), numbered_bytes(10, 0));
  fs::create_symlink("store/deep/a.img", scratch_ / "link.img");
  fs::create_symlink("link.img", scratch_ / "link_to_link.img");
  fs::create_directory_symlink("store", scratch_ / "store_link");
  fs::create_symlink("../../link.img", scratch_ / "store" / "deep" / "back.img");
  fs::create_symlink("missing.img", scratch_ / "dangling.img");
  FileIdentity deep;
  FileIdentity store;
  ASSERT_TRUE(platform_file_identity(path("store/deep").c_str(), &deep));
  ASSERT_TRUE(platform_file_identity(path("store").c_str(), &store));
  const struct {
    const char* name;
    const FileIdentity* holder;  // null: none
  } cases[] = {
      {"store/deep/a.img", &deep},      {"link.img", &deep},        {"link_to_link.img", &deep},
      {"store_link/deep/a.img", &deep}, {"store/deep/back.img", &deep}, {"store/../store/deep", &store},
      {"dangling.img", nullptr},        {"missing.img", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileIdentity holder;
    EXPECT_EQ(platform_holding_folder_identity(path(c.name).c_str(), &holder), c.holder != nullptr);
    if (c.holder != nullptr) {
      EXPECT_EQ(holder, *c.holder);
    }
  }
  FileIdentity root;
  FileIdentity holder;
  ASSERT_TRUE(platform_file_identity("/", &root));
  EXPECT_TRUE(platform_holding_folder_identity("/", &holder));
  EXPECT_EQ(holder, root);
  EXPECT_FALSE(platform_holding_folder_identity(nullptr, &holder));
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
  // '\x80' stands for the characters above ASCII. Where char is signed it is negative, so a plain
  // comparison with the control characters' upper bound would wrongly refuse it.
  const CharCase chars[] = {{'\0', true}, {'\x1F', true}, {'\x7F', true}, {'/', true},  {'\\', true},
                            {':', true},  {'*', true},    {'?', true},    {'"', true},  {'<', true},
                            {'>', true},  {'|', true},    {'A', false},   {' ', false}, {'.', false},
                            {'~', false}, {'\x80', false}};
  // A device name is reserved in either case, with an extension ("Prn.Asm") or with trailing
  // spaces ("CON  "). The part before the dot decides, so "X.CON" is free. COM1 and com9 are
  // reserved, while COM0, COM10 and a bare LPT are not.
  const NameCase names[] = {{"CON", true},      {"con.txt", true}, {"Prn.Asm", true}, {"AUX", true},
                            {"nul", true},      {"COM1", true},    {"com9.x", true},  {"LPT1", true},
                            {"Lpt9.bas", true}, {"CON  ", true},   {"COM0", false},   {"COM10", false},
                            {"LPT", false},     {"CONX", false},   {"ACON", false},   {"", false},
                            {"X.CON", false}};
#else
  EXPECT_EQ(platform_path_separator, '/');
  EXPECT_FALSE(platform_has_drive_designators);
  // The control characters, 0x7F and the slash are still refused here, but the backslash, colon
  // and wildcards are ordinary characters in a name.
  const CharCase chars[] = {{'\0', true}, {'\x1F', true}, {'\x7F', true}, {'/', true},  {'\\', false},
                            {':', false}, {'*', false},   {'?', false},   {'A', false}, {' ', false},
                            {'.', false}, {'~', false},   {'\x80', false}};
  const NameCase names[] = {{"CON", false}, {"prn.asm", false}, {"COM1", false}, {"NUL", false}};
#endif
  for (const CharCase& c : chars) {
    // Going through unsigned char makes '\x80' show as 128 rather than -128 where char is signed,
    // and int makes the trace print a number instead of a raw control character.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    EXPECT_EQ(platform_is_unsafe_name_char(c.c), c.unsafe);
  }
  for (const NameCase& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(platform_is_reserved_name(n.name), n.reserved);
  }
}

// unique_ptr skips its deleter when it holds null, so a refused open does not lead to
// fclose(nullptr).
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A folder holding one path of every kind.
class PlatformPaths : public ::testing::Test {
 protected:
  // Nothing here creates "absent", which is what leaves "dangling" pointing at nothing. If the
  // FIFO cannot be made, the fatal assertion in SetUp keeps the test body from running.
  void SetUp() override {
    write_bytes(at("file"), std::vector<std::uint8_t>{1, 2, 3});
    write_bytes(at("read-only"), std::vector<std::uint8_t>{4});
    // The mode becomes 0400, so the byte has to be written first: an ordinary user could not open
    // the file for writing afterwards.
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

// The link itself is judged here, so "link" is Other although it leads to a regular file, and
// "dangling" is Other rather than Missing. A path below a missing folder counts as Missing too.
TEST_F(PlatformPaths, KindOfEachPathItself) {
  const struct {
    const char* name;
    PathKind kind;
  } cases[] = {
      {"missing", PathKind::Missing},    {"file", PathKind::File},   {"read-only", PathKind::ReadOnlyFile},
      {"link", PathKind::Other},         {"dangling", PathKind::Other}, {"folder", PathKind::Other},
      {"fifo", PathKind::Other},         {"missing/x", PathKind::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A process that may write the file regardless of its mode cannot count on the read-only
    // answer, so the case is passed over instead of failing.
    if (c.kind == PathKind::ReadOnlyFile && privileged()) continue;
    EXPECT_EQ(platform_path_kind(at(c.name).c_str()), c.kind);
  }
  EXPECT_EQ(platform_path_kind("/dev/null"), PathKind::Other);
  // A null path is answered like a path with nothing there.
  EXPECT_EQ(platform_path_kind(nullptr), PathKind::Missing);
}

// A link counts as what it points to: a link to nothing as a missing path.
TEST_F(PlatformPaths, KindOfWhatEachPathLeadsTo) {
  // These two links show that following a link hands on the target's own kind: the FIFO stays
  // Other and the read-only file stays ReadOnlyFile.
  fs::create_symlink(at("fifo"), at("link-to-fifo"));
  fs::create_symlink(at("read-only"), at("link-to-read-only"));
  const struct {
    const char* name;
    PathKind kind;
  } cases[] = {
      {"missing", PathKind::Missing},     {"file", PathKind::File},
      {"read-only", PathKind::ReadOnlyFile}, {"link", PathKind::File},
      {"link-to-read-only", PathKind::ReadOnlyFile}, {"dangling", PathKind::Missing},
      {"folder", PathKind::Other},        {"fifo", PathKind::Other},
      {"link-to-fifo", PathKind::Other},  {"missing/x", PathKind::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == PathKind::ReadOnlyFile && privileged()) continue;
    EXPECT_EQ(platform_target_kind(at(c.name).c_str()), c.kind);
  }
  EXPECT_EQ(platform_target_kind("/dev/null"), PathKind::Other);
  EXPECT_EQ(platform_target_kind(nullptr), PathKind::Missing);
}

// A FIFO with no writer would block an ordinary open for ever.
TEST_F(PlatformPaths, OnlyRegularFilesOpenForReading) {
  for (const char* name : {"file", "link", "read-only"}) {
    SCOPED_TRACE(name);
    const FilePtr file(platform_open_read(at(name).c_str()));
    EXPECT_NE(file, nullptr);
    // "file" holds three bytes and "read-only" one. "link" must give 3, the length of its target,
    // not the length of the path stored in the link.
    EXPECT_EQ(platform_file_length(file.get()), std::string(name) == "read-only" ? 1 : 3);
  }
  // The two devices have no size to wait for and an ordinary open of them succeeds, so refusing
  // them must come from looking at the kind of file.
  for (const std::string& path : {at("fifo"), at("folder"), at("dangling"), at("missing"), std::string("/dev/null"),
                                  std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // The temporary FilePtr closes a stream that was returned against expectation, so a failing
    // case does not leak it.
    EXPECT_EQ(FilePtr(platform_open_read(path.c_str())), nullptr);
  }
}

// A name that is taken, whatever takes it, and a folder that is not there
// refuse the file, each with the system's reason.
TEST_F(PlatformPaths, NewFileOnlyUnderAFreeName) {
  const struct {
    const char* name;
    std::int32_t reason;
  } cases[] = {{"file", EEXIST}, {"link", EEXIST},   {"dangling", EEXIST},
               {"folder", EEXIST}, {"fifo", EEXIST}, {"missing/x", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SystemError failure;
    EXPECT_EQ(FilePtr(platform_create_new(at(c.name).c_str(), &failure)), nullptr);
    EXPECT_EQ(failure, SystemError{c.reason});
  }
  EXPECT_EQ(platform_error_text(SystemError{ENOENT}), "No such file or directory");
  EXPECT_EQ(platform_error_text(SystemError{}), "");
  EXPECT_FALSE(fs::exists(at("absent")));  // the dangling link was not followed
  const FilePtr created(platform_create_new(at("new").c_str(), nullptr));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(std::fputs("new", created.get()), 1);
}

TEST_F(PlatformPaths, ReplaceRenamesOverAFile) {
  write_bytes(at("copy"), std::vector<std::uint8_t>{9, 9});
  EXPECT_TRUE(platform_replace(at("copy").c_str(), at("file").c_str()));
  EXPECT_EQ(read_bytes(at("file")), (std::vector<std::uint8_t>{9, 9}));
  EXPECT_FALSE(fs::exists(at("copy")));
  write_bytes(at("copy"), std::vector<std::uint8_t>{8});
  // A file cannot be renamed over a folder. The refused source has to survive, which the later
  // check that "copy" still holds {8} confirms.
  EXPECT_FALSE(platform_replace(at("copy").c_str(), at("folder").c_str()));
  EXPECT_FALSE(platform_replace(at("missing").c_str(), at("file").c_str()));
  EXPECT_EQ(read_bytes(at("copy")), (std::vector<std::uint8_t>{8}));
  EXPECT_FALSE(platform_replace(nullptr, at("file").c_str()));
}

// All twelve permission bits of a path, 0 when it has none.
mode_t mode_bits(const std::string& path) {
  // stat follows links and also returns the file type in st_mode. The mask cuts that off: 0100644
  // & 07777 leaves 0644.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The process's umask for as long as it lives.
class UmaskOf {
 public:
  // umask returns the mask it replaces, which is the value the destructor puts back.
  explicit UmaskOf(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskOf() { ::umask(old_); }
  // A copy would restore the old mask a second time, at the end of its own life, so copying is
  // ruled out.
  UmaskOf(const UmaskOf&) = delete;
  UmaskOf& operator=(const UmaskOf&) = delete;

 private:
  mode_t old_;
};

// A replacement has the bits of the file it replaces as soon as it exists,
// whatever the umask takes away, but never a set-user-id, set-group-id or
// sticky bit. It is made only for a regular file, and under a free name.
TEST_F(PlatformPaths, ReplacementHasTheBitsOfTheFileItReplaces) {
  // With this mask a file created with mode 0644 gets 0644 & ~077 = 0600, so passing the old mode
  // at creation alone does not satisfy the 0644 case. The chmod calls below are not subject to the
  // umask.
  const UmaskOf closed(077);
  // The last four cases drop the special bits and keep the rest: 04755 gives 0755 and 07777 gives
  // 0777. The 0200 case has no read permission, so the old file must not need opening for reading.
  const struct {
    mode_t old_mode, copy_mode;
  } cases[] = {
      {0600, 0600},  {0644, 0644},  {0666, 0666},  {0751, 0751},  {0200, 0200},
      {04755, 0755}, {02750, 0750}, {01644, 0644}, {07777, 0777},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.old_mode);
    ASSERT_EQ(::chmod(at("file").c_str(), c.old_mode), 0);
    // Some file systems accept chmod without storing the bits. Stopping here keeps that from
    // looking like a wrong replacement.
    ASSERT_EQ(mode_bits(at("file")), c.old_mode) << "this file system does not keep the bits";
    // The replacement needs a free name, so the copy from the previous round goes first. On the
    // first round there is none, and fs::remove then just returns false.
    fs::remove(at("copy"));
    const FilePtr copy(platform_create_replacement(at("copy").c_str(), at("file").c_str()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(mode_bits(at("copy")), c.copy_mode);
  }
  // Here the name is that of the file to be replaced. A refusal must also leave nothing behind
  // under "new".
  for (const char* name : {"link", "dangling", "folder", "fifo", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FilePtr(platform_create_replacement(at("new").c_str(), at(name).c_str())), nullptr);
    EXPECT_FALSE(fs::exists(at("new")));
  }
  // "copy" is still there from the last round of the loop above, so the name is taken.
  EXPECT_EQ(FilePtr(platform_create_replacement(at("copy").c_str(), at("file").c_str())), nullptr);
  EXPECT_EQ(FilePtr(platform_create_replacement(at("new").c_str(), nullptr)), nullptr);
}

TEST_F(PlatformPaths, FoldersAreMadeWithTheirParents) {
  // `made` is both the expected result and whether a folder stands there afterwards, so an
  // existing folder counts as success. Doubled and trailing separators are accepted. "link/x"
  // fails because the link leads to a file, which cannot hold a folder.
  const struct {
    std::string path;
    bool made;
  } cases[] = {
      {at("a"), true},
      {at("b/c/d"), true},
      {at("e//f/"), true},
      {at("folder"), true},  // exists already
      {at("file"), false},
      {at("file/x"), false},
      {at("link/x"), false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform_make_folders(c.path.c_str()), c.made);
    EXPECT_EQ(platform_is_directory(c.path.c_str()), c.made);
  }
  EXPECT_EQ(read_bytes(at("file")), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(platform_make_folders(nullptr));
  // A relative path is made in the current folder.
  const fs::path here = fs::current_path();
  // The current folder belongs to the whole process, so it is put back straight after the call;
  // otherwise later relative paths would resolve inside this scratch folder.
  fs::current_path(scratch.path());
  EXPECT_TRUE(platform_make_folders("g/h"));
  fs::current_path(here);
  EXPECT_TRUE(fs::is_directory(scratch / "g" / "h"));
}

TEST(PlatformSeparators, OnlyTheSlashSeparatesFolders) {
  EXPECT_TRUE(platform_is_separator('/'));
  EXPECT_FALSE(platform_is_separator('\\'));
  EXPECT_FALSE(platform_is_separator(':'));
}

// A new name only: a file, a folder or a dangling link under the name
// refuses the rename, and both names keep what they held.
TEST_F(PlatformTest, RenameNewNeverReplaces) {
  write_bytes(path("from"), numbered_bytes(10, 1));
  write_bytes(path("file"), numbered_bytes(10, 2));
  fs::create_directory(scratch_ / "folder");
  fs::create_symlink(scratch_ / "nowhere", scratch_ / "link");
  for (const char* taken : {"file", "folder", "link"}) {
    SCOPED_TRACE(taken);
    SystemError failure;
    EXPECT_FALSE(platform_rename_new(path("from").c_str(), path(taken).c_str(), &failure));
    EXPECT_EQ(failure, SystemError{EEXIST});
    EXPECT_EQ(read_bytes(path("from")), numbered_bytes(10, 1));
  }
  EXPECT_EQ(read_bytes(path("file")), numbered_bytes(10, 2));
  EXPECT_FALSE(fs::exists(scratch_ / "nowhere"));
  EXPECT_TRUE(platform_rename_new(path("from").c_str(), path("new").c_str(), nullptr));
  EXPECT_FALSE(fs::exists(scratch_ / "from"));
  EXPECT_EQ(read_bytes(path("new")), numbered_bytes(10, 1));
}

// Each name says whether it is a regular file as platform_is_regular_file
// says of its path: a link counts as what it points to, a dangling one as
// no regular file; the folder given with or without its separator.
TEST_F(PlatformTest, ListFolderGivesEveryNameButTheDotsAndWhichAreRegularFiles) {
  // An empty file is still a regular file.
  write_bytes(path("a"), {});
  fs::create_directory(scratch_ / "sub");
  fs::create_symlink(path("a"), scratch_ / "to-a");
  fs::create_symlink(scratch_ / "sub", scratch_ / "to-sub");
  fs::create_symlink(path("missing"), scratch_ / "dangling");
  const std::string folder = scratch_.path().string();
  for (const std::string& spelled : {folder, folder + "/"}) {
    SCOPED_TRACE(spelled);
    std::vector<FolderName> names;
    ASSERT_TRUE(platform_list_folder(spelled.c_str(), names));
    std::vector<std::pair<std::string, bool>> listed;
    for (const FolderName& name : names) {
      listed.emplace_back(name.name, name.regular_file);
      // The flag from the listing must agree with the answer for the same path asked singly, so
      // callers may use either.
      EXPECT_EQ(name.regular_file, platform_is_regular_file((folder + "/" + name.name).c_str())) << name.name;
    }
    // The file system decides the order in which a folder's names come, so they are sorted before
    // comparing. Matching the whole list also shows that "." and ".." are left out.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{
                          {"a", true}, {"dangling", false}, {"sub", false}, {"to-a", true}, {"to-sub", false}}));
  }
  std::vector<FolderName> names;
  EXPECT_FALSE(platform_list_folder(path("missing").c_str(), names));
  EXPECT_TRUE(platform_is_regular_file(path("a").c_str()));
  EXPECT_FALSE(platform_is_regular_file(path("sub").c_str()));
}

}  // namespace
}  // namespace korlix::testing
