// The platform layer on POSIX systems.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fileio/platform.h"

namespace korlix {

const char platform_path_separator = '/';
const bool platform_has_drive_designators = false;

namespace {

// The stream layer keeps its own window and write buffer, so the C
// library's buffer would only copy every byte once more and split the
// layer's single large reads and writes into several system calls.
std::FILE* unbuffered(std::FILE* file) {
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Length by moving to the end, for files whose status tells no length
// (block devices); leaves the place at the start.
std::int64_t length_by_seeking(std::FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(file);
  if (fseeko(file, 0, SEEK_SET) != 0) return -1;
  return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

}  // namespace

std::FILE* platform_open_read(const char* path) { return unbuffered(std::fopen(path, "rb")); }

std::FILE* platform_open_write(const char* path) { return unbuffered(std::fopen(path, "wb")); }

std::int64_t platform_file_length(std::FILE* file) {
  if (file == nullptr) return -1;
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return -1;
  // One status query tells a regular file's length without moving it.
  if (S_ISREG(status.st_mode)) return static_cast<std::int64_t>(status.st_size);
  if (S_ISBLK(status.st_mode)) return length_by_seeking(file);
  // A directory (which POSIX lets fopen open), a pipe or a terminal has no
  // length that could be read through.
  return -1;
}

bool platform_seek(std::FILE* file, std::int64_t offset) {
  return file != nullptr && offset >= 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool platform_is_directory(const char* path) {
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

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
