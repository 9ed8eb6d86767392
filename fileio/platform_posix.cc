// The platform layer on POSIX systems.

#include <dirent.h>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fileio/platform.h"

namespace korlix {

const char platform_path_separator = '/';
const bool platform_has_drive_designators = false;

namespace {

// Hands the error of the call that just failed to the caller that asked.
void tell_failure(SystemError* failure) {
  if (failure != nullptr) *failure = platform_last_error();
}

// A stream over an open descriptor, which it then owns; on failure the
// descriptor is closed.
std::FILE* stream_over(int descriptor, const char* mode) {
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, mode);
  if (file == nullptr) close(descriptor);
  return platform_unbuffered(file);
}

// What a name in a folder is, a link followed; a name that vanished or a
// dangling link is Other.
FolderItemKind target_kind(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return FolderItemKind::Other;
  if (S_ISREG(status.st_mode)) return FolderItemKind::File;
  return S_ISDIR(status.st_mode) ? FolderItemKind::Folder : FolderItemKind::Other;
}

// The item for one name, from the type the folder records where it has
// one: a walk of thousands of files then asks the system about links only.
FolderItem folder_item(const char* folder, const dirent& found) {
  FolderItem item;
  item.name = found.d_name;
  auto type = static_cast<unsigned>(found.d_type);
  if (type != DT_REG && type != DT_DIR) {
    const std::string path = std::string(folder) + '/' + item.name;
    struct stat status {};
    if (type == DT_UNKNOWN && lstat(path.c_str(), &status) == 0) {
      type = static_cast<unsigned>(IFTODT(status.st_mode));
    }
    item.link = type == DT_LNK;
    if (item.link) item.kind = target_kind(path);
  }
  if (type == DT_REG) item.kind = FolderItemKind::File;
  if (type == DT_DIR) item.kind = FolderItemKind::Folder;
  return item;
}

// Tells the caller, when it asked, the system's words for error `code`.
void tell_system_error(ReadProblem* problem, int code) {
  if (problem == nullptr) return;
  problem->not_regular = false;
  problem->system_reason = platform_error_text(SystemError{code});
}

void tell_not_regular(ReadProblem* problem) {
  if (problem == nullptr) return;
  problem->not_regular = true;
  problem->system_reason.clear();
}

// A descriptor open for reading on the regular file at path, and its
// length; -1 for anything else, and why in `problem` when given. Opened
// without blocking, so a FIFO (which would wait for a writer) opens at once
// and is then refused with everything else that is not a regular file. On
// a regular file the flag changes nothing.
int open_regular_file(const char* path, std::int64_t& length, ReadProblem* problem = nullptr) {
  length = -1;
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status {};
  if (descriptor < 0) {
    const int code = errno;
    // A socket refuses every open (ENXIO), but what it is tells more than
    // the error does.
    if (problem != nullptr && stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
      tell_not_regular(problem);
    } else {
      tell_system_error(problem, code);
    }
    errno = code;
    return -1;
  }
  if (fstat(descriptor, &status) != 0) {
    const int code = errno;
    tell_system_error(problem, code);
    close(descriptor);
    errno = code;
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    tell_not_regular(problem);
    close(descriptor);
    // Another kind of file is refused here, not by the system: no error
    // of an earlier call is left for platform_last_error to tell.
    errno = 0;
    return -1;
  }
  length = static_cast<std::int64_t>(status.st_size);
  return descriptor;
}

}  // namespace

SystemError platform_last_error() { return SystemError{errno}; }

std::string platform_error_text(SystemError error) {
  if (error.code == 0) return std::string();
  return std::strerror(error.code);
}

std::FILE* platform_open_read_sized(const char* path, std::int64_t& length) {
  std::int64_t measured = -1;
  const int descriptor = open_regular_file(path, measured);
  length = -1;
  if (descriptor < 0) return nullptr;
  std::FILE* file = stream_over(descriptor, "rb");
  if (file != nullptr) length = measured;
  return file;
}

std::FILE* platform_open_read(const char* path) {
  std::int64_t length = 0;
  return platform_open_read_sized(path, length);
}

std::FILE* platform_open_write(const char* path) { return platform_unbuffered(std::fopen(path, "wb")); }

// "x" (O_EXCL) makes the name the caller's alone: the open fails for any
// existing name, a symbolic link included, and never follows one; "e" is
// O_CLOEXEC. A file that did not exist is no terminal, so O_NOCTTY has
// nothing to do. Opened by name rather than over a descriptor: fdopen would
// ask the system for the descriptor's flags again for every file written.
std::FILE* platform_create_new(const char* path, SystemError* failure) {
  std::FILE* file = std::fopen(path, "wbxe");
  if (file == nullptr) tell_failure(failure);
  return platform_unbuffered(file);
}

// The copy is made with the old file's bits, so that it is never open to
// anyone the old file was closed to, not even while empty; the umask may
// take bits away then, and fchmod gives them back. Only the bits for
// reading, writing and running pass: bytes from a disc get no set-user-id,
// set-group-id or sticky bit. A file system without permission bits may
// refuse fchmod; the file it made is then no more open than the old one.
std::FILE* platform_create_replacement(const char* path, const char* replaced) {
  struct stat status {};
  if (replaced == nullptr || lstat(replaced, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  const mode_t permissions = status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
  if (descriptor < 0) return nullptr;
  static_cast<void>(fchmod(descriptor, permissions));
  std::FILE* file = stream_over(descriptor, "wb");
  // A file made but not opened as a stream is not left behind.
  if (file == nullptr) unlink(path);
  return file;
}

bool platform_replace(const char* from, const char* to) {
  return from != nullptr && to != nullptr && std::rename(from, to) == 0;
}

bool platform_remove(const char* path) { return path != nullptr && std::remove(path) == 0; }

// renameat2 with RENAME_NOREPLACE makes the test and the rename one step.
// A file system that does not offer it (EINVAL) or a kernel without it
// (ENOSYS) gets link, which also fails for a name that is taken, and then
// unlink of the old name.
bool platform_rename_new(const char* from, const char* to, SystemError* failure) {
  if (from == nullptr || to == nullptr) return false;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    tell_failure(failure);
    return false;
  }
  if (link(from, to) != 0) {
    tell_failure(failure);
    return false;
  }
  if (unlink(from) == 0) return true;
  // Both names hold the file: the new one goes again, so that the caller's
  // failure leaves only the file it will remove. The reason is the first
  // unlink's.
  tell_failure(failure);
  unlink(to);
  return false;
}

std::int64_t platform_file_length(std::FILE* file) {
  if (file == nullptr) return -1;
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool platform_seek(std::FILE* file, std::int64_t offset) {
  return file != nullptr && offset >= 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool platform_reader_open(const char* path, PlatformReader* reader, ReadProblem* problem) {
  if (path == nullptr || reader == nullptr) return false;
  std::int64_t length = -1;
  const int descriptor = open_regular_file(path, length, problem);
  if (descriptor < 0) return false;
  reader->handle = descriptor;
  reader->length = length;
  return true;
}

// read(2) may hand out less than asked, and is retried when a signal
// interrupts it.
std::int64_t platform_reader_read(PlatformReader* reader, std::uint8_t* destination, std::int64_t count,
                                  ReadProblem* problem) {
  if (reader == nullptr || reader->handle < 0 || destination == nullptr) return 0;
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t got = read(static_cast<int>(reader->handle), destination + done,
                             static_cast<std::size_t>(count - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) tell_system_error(problem, errno);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

void platform_reader_close(PlatformReader* reader) {
  if (reader == nullptr || reader->handle < 0) return;
  close(static_cast<int>(reader->handle));
  reader->handle = -1;
}

bool platform_is_directory(const char* path) {
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

PathKind platform_path_kind(const char* path) {
  struct stat status {};
  if (path == nullptr || lstat(path, &status) != 0) return PathKind::Missing;
  if (!S_ISREG(status.st_mode)) return PathKind::Other;
  return access(path, W_OK) == 0 ? PathKind::File : PathKind::ReadOnlyFile;
}

PathKind platform_target_kind(const char* path) {
  struct stat status {};
  if (path == nullptr || stat(path, &status) != 0) return PathKind::Missing;
  if (!S_ISREG(status.st_mode)) return PathKind::Other;
  return access(path, W_OK) == 0 ? PathKind::File : PathKind::ReadOnlyFile;
}

bool platform_is_regular_file(const char* path) {
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool platform_list_folder(const char* path, std::vector<FolderName>& names, ReadProblem* problem) {
  names.clear();
  if (path == nullptr) return false;
  DIR* folder = opendir(path);
  if (folder == nullptr) {
    tell_system_error(problem, errno);
    return false;
  }
  const std::string_view folder_path = path;
  const bool ends_in_separator = !folder_path.empty() && folder_path.back() == '/';
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    FolderName found{entry->d_name, false};
    if (found.name == "." || found.name == "..") continue;
    const auto type = static_cast<unsigned>(entry->d_type);
    if (type == DT_LNK || type == DT_UNKNOWN) {
      const std::string name_path = std::string(folder_path) + (ends_in_separator ? "" : "/") + found.name;
      // A stat that fails would set errno, which tells the end of the
      // listing from an error: it is kept for readdir alone.
      const int listing_errno = errno;
      found.regular_file = platform_is_regular_file(name_path.c_str());
      errno = listing_errno;
    } else {
      found.regular_file = type == DT_REG;
    }
    names.push_back(std::move(found));
  }
  // readdir ends with a null both at the end and on an error; only an
  // error sets errno.
  const bool complete = errno == 0;
  if (!complete) tell_system_error(problem, errno);
  closedir(folder);
  return complete;
}

// Each folder on the way is made in turn; one that exists already is
// passed, and only the outcome for the whole path counts.
bool platform_make_folders(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const std::string whole(path);
  for (std::size_t end = 1; end <= whole.size(); ++end) {
    if (end < whole.size() && whole[end] != '/') continue;
    if (whole[end - 1] == '/') continue;
    mkdir(whole.substr(0, end).c_str(), 0777);
  }
  return platform_is_directory(path);
}

bool platform_is_separator(char c) { return c == '/'; }

void platform_prepare_console() {}

void platform_ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

// glibc maps every block above its threshold apart from the heap and unmaps
// it when freed; it raises the threshold to the size of a block so freed,
// but a block of the same size again is mapped again. Blocks up to twice
// the most of an image file that is read (16 MiB) come from the heap, and
// the heap keeps up to twice that when freed. 32 MiB is the largest
// threshold glibc takes on a 64-bit system; where it takes less, mallopt
// refuses and the policy stays as it was.
void platform_keep_freed_memory() {
#if defined(__GLIBC__)
  constexpr int HEAP_BLOCK_LIMIT = 32 * 1024 * 1024;
  constexpr int KEPT_WHEN_FREED = 64 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, HEAP_BLOCK_LIMIT);
  mallopt(M_TRIM_THRESHOLD, KEPT_WHEN_FREED);
#endif
}

bool platform_same_file(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  struct stat status_a {};
  struct stat status_b {};
  if (stat(a, &status_a) != 0 || stat(b, &status_b) != 0) return false;
  // A device and an inode number name one file, whatever path led to it.
  return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
}

bool platform_file_identity(const char* path, FileIdentity* identity) {
  struct stat status {};
  if (path == nullptr || identity == nullptr || stat(path, &status) != 0) return false;
  identity->volume = static_cast<std::uint64_t>(status.st_dev);
  identity->file = static_cast<std::uint64_t>(status.st_ino);
  return true;
}

// realpath answers the file's own absolute path, every link and ".." on
// the way resolved; the part before its last '/' is then the folder that
// holds the file ("/" for a file at the root).
bool platform_holding_folder_identity(const char* path, FileIdentity* identity) {
  if (path == nullptr || identity == nullptr) return false;
  const std::unique_ptr<char, void (*)(void*)> resolved(realpath(path, nullptr), std::free);
  if (resolved == nullptr) return false;
  std::string folder(resolved.get());
  const std::size_t last = folder.rfind('/');
  if (last == std::string::npos) return false;
  folder.erase(last == 0 ? 1 : last);
  return platform_file_identity(folder.c_str(), identity);
}

bool platform_list_folder(const char* path, std::vector<FolderItem>& items) {
  if (path == nullptr) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path), closedir);
  if (folder == nullptr) return false;
  const std::size_t before = items.size();
  // readdir answers null at the end and on an error, which only errno tells
  // apart; a folder read in part is a folder that could not be read.
  // (the stat calls of a link between the reads may set it too).
  for (;;) {
    errno = 0;
    const dirent* found = readdir(folder.get());
    if (found == nullptr) break;
    const std::string_view name = found->d_name;
    if (name != "." && name != "..") items.push_back(folder_item(path, *found));
  }
  if (errno == 0) return true;
  items.resize(before);
  return false;
}

bool platform_is_terminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) != 0; }

bool platform_is_unsafe_name_char(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F || c == '/';
}

bool platform_is_reserved_name(const std::string& /*name*/) { return false; }

}  // namespace korlix
