// The platform layer on POSIX systems.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fileio/platform.h"

namespace korlix {

const char platform_path_separator = '/';
const bool platform_has_drive_designators = false;

namespace {

// A stream over an open descriptor, which it then owns; on failure the
// descriptor is closed.
std::FILE* stream_over(int descriptor, const char* mode) {
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, mode);
  if (file == nullptr) close(descriptor);
  return platform_unbuffered(file);
}

}  // namespace

// Opened without blocking, so a FIFO (which would wait for a writer) opens
// at once and is then refused with everything else that is not a regular
// file. On a regular file the flag changes nothing.
std::FILE* platform_open_read(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  return stream_over(descriptor, "rb");
}

std::FILE* platform_open_write(const char* path) { return platform_unbuffered(std::fopen(path, "wb")); }

// "x" (O_EXCL) makes the name the caller's alone: the open fails for any
// existing name, a symbolic link included, and never follows one; "e" is
// O_CLOEXEC. A file that did not exist is no terminal, so O_NOCTTY has
// nothing to do. Opened by name rather than over a descriptor: fdopen would
// ask the system for the descriptor's flags again for every file written.
std::FILE* platform_create_new(const char* path) { return platform_unbuffered(std::fopen(path, "wbxe")); }

bool platform_replace(const char* from, const char* to) {
  return from != nullptr && to != nullptr && std::rename(from, to) == 0;
}

// renameat2 with RENAME_NOREPLACE makes the test and the rename one step.
// A file system that does not offer it (EINVAL) or a kernel without it
// (ENOSYS) gets link, which also fails for a name that is taken, and then
// unlink of the old name.
bool platform_rename_new(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (link(from, to) != 0) return false;
  if (unlink(from) == 0) return true;
  // Both names hold the file: the new one goes again, so that the caller's
  // failure leaves only the file it will remove.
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

bool platform_is_regular_file(const char* path) {
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool platform_list_folder(const char* path, std::vector<std::string>& names) {
  names.clear();
  if (path == nullptr) return false;
  DIR* folder = opendir(path);
  if (folder == nullptr) return false;
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // readdir ends with a null both at the end and on an error; only an
  // error sets errno.
  const bool complete = errno == 0;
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

bool platform_same_file(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  struct stat status_a {};
  struct stat status_b {};
  if (stat(a, &status_a) != 0 || stat(b, &status_b) != 0) return false;
  // A device and an inode number name one file, whatever path led to it.
  return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
}

bool platform_is_unsafe_name_char(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F || c == '/';
}

bool platform_is_reserved_name(const std::string& /*name*/) { return false; }

}  // namespace korlix
