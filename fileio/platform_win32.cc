// The platform layer on Windows.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "fileio/platform.h"
#include "fileio/win32_text.h"

namespace korlix {

const char platform_path_separator = '\\';
const bool platform_has_drive_designators = true;

namespace {

// An open file handle, closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(const char* path)
      : handle_(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool information(BY_HANDLE_FILE_INFORMATION& info) const {
    return handle_ != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle_, &info) != 0;
  }
  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  // True for a file on a disc (not a console, a port or a pipe).
  bool on_disc() const { return opened() && GetFileType(handle_) == FILE_TYPE_DISK; }

 private:
  HANDLE handle_;
};

// COM1-COM9 and LPT1-LPT9.
bool is_numbered_device(std::string_view stem) {
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  const std::string_view word = stem.substr(0, 3);
  return equal_ignoring_case(word, "COM") || equal_ignoring_case(word, "LPT");
}

}  // namespace

// Only a file on a disc is read: a console, a printer port, the NUL device
// or a pipe is not a disc image (a folder does not open at all).
std::FILE* platform_open_read(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
    std::fclose(file);
    return nullptr;
  }
  return platform_unbuffered(file);
}

std::FILE* platform_open_write(const char* path) { return platform_unbuffered(std::fopen(path, "wb")); }

// _O_EXCL makes the name the caller's alone: it fails for any existing name.
std::FILE* platform_create_new(const char* path) {
  const int descriptor = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) _close(descriptor);
  return platform_unbuffered(file);
}

bool platform_replace(const char* from, const char* to) {
  return from != nullptr && to != nullptr && MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails for a name that is taken.
bool platform_rename_new(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  return MoveFileExW(utf8_to_wide(from).c_str(), utf8_to_wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

std::int64_t platform_file_length(std::FILE* file) {
  if (file == nullptr) return -1;
  if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
  const std::int64_t end = _ftelli64(file);
  if (_fseeki64(file, 0, SEEK_SET) != 0) return -1;
  return end < 0 ? -1 : end;
}

bool platform_seek(std::FILE* file, std::int64_t offset) {
  return file != nullptr && offset >= 0 && _fseeki64(file, offset, SEEK_SET) == 0;
}

// The file attributes answer for "Z:" and for a folder written with a
// trailing separator, both of which the C library's stat refuses.
bool platform_is_directory(const char* path) {
  if (path == nullptr) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

PathKind platform_path_kind(const char* path) {
  if (path == nullptr) return PathKind::Missing;
  // A device name opens the device in every folder, whether or not a file
  // of that name is listed there.
  std::string_view name(path);
  const std::size_t last = name.find_last_of("\\/:");
  if (last != std::string_view::npos) name.remove_prefix(last + 1);
  if (platform_is_reserved_name(std::string(name))) return PathKind::Other;
  const DWORD attributes = GetFileAttributesA(path);
  // A reparse point is a symbolic link or a junction.
  const DWORD not_a_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & not_a_file) != 0) return PathKind::Other;
  // A device or a pipe need not show its attributes; opening it tells.
  const FileHandle file(path);
  if (file.opened() && !file.on_disc()) return PathKind::Other;
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? PathKind::ReadOnlyFile : PathKind::File;
}

bool platform_is_regular_file(const char* path) {
  if (path == nullptr) return false;
  const DWORD attributes = GetFileAttributesW(utf8_to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool platform_list_folder(const char* path, std::vector<std::string>& names) {
  names.clear();
  if (path == nullptr || *path == '\0') return false;
  std::string pattern(path);
  if (!platform_is_separator(pattern.back()) && pattern.back() != ':') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(utf8_to_wide(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::string name = wide_to_utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found) != 0);
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

// Each folder on the way is made in turn; a drive ("C:"), one that exists
// already or one that cannot be made is passed, and only the outcome for
// the whole path counts.
bool platform_make_folders(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const std::string whole(path);
  for (std::size_t end = 1; end <= whole.size(); ++end) {
    if (end < whole.size() && !platform_is_separator(whole[end])) continue;
    if (platform_is_separator(whole[end - 1]) || whole[end - 1] == ':') continue;
    CreateDirectoryA(whole.substr(0, end).c_str(), nullptr);
  }
  return platform_is_directory(path);
}

bool platform_is_separator(char c) { return c == '\\' || c == '/'; }

// Standard output in text mode would turn every line end into CR LF; the
// output is the product and must be the same bytes on every platform.
void platform_prepare_console() { _setmode(_fileno(stdout), _O_BINARY); }

// Windows has no file-size signal.
void platform_ignore_file_size_signal() {}

bool platform_same_file(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  const FileHandle file_a(a);
  const FileHandle file_b(b);
  BY_HANDLE_FILE_INFORMATION info_a{};
  BY_HANDLE_FILE_INFORMATION info_b{};
  if (!file_a.information(info_a) || !file_b.information(info_b)) return false;
  // A volume serial number and a file index name one file, whatever path
  // (short name, other case, hard link) led to it.
  return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
         info_a.nFileIndexHigh == info_b.nFileIndexHigh && info_a.nFileIndexLow == info_b.nFileIndexLow;
}

bool platform_is_unsafe_name_char(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20 || code == 0x7F) return true;
  return std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

bool platform_is_reserved_name(const std::string& name) {
  std::string_view stem(name);
  stem = stem.substr(0, stem.find('.'));
  // Windows ignores trailing spaces, so "CON  " opens the console too.
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return equal_ignoring_case(stem, "CON") || equal_ignoring_case(stem, "PRN") ||
         equal_ignoring_case(stem, "AUX") || equal_ignoring_case(stem, "NUL") || is_numbered_device(stem);
}

}  // namespace korlix
