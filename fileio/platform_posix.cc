// The platform layer on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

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

PathKind platform_target_kind(const char* path) {
  struct stat status {};
  if (path == nullptr || stat(path, &status) != 0) return PathKind::Missing;
  if (!S_ISREG(status.st_mode)) return PathKind::Other;
  return access(path, W_OK) == 0 ? PathKind::File : PathKind::ReadOnlyFile;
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
