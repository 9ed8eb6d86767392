// The platform layer on Windows.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/win32_text.h"
#include "fileio/platform.h"

namespace korlix {

const char platform_path_separator = '\\';
const bool platform_has_drive_designators = true;

namespace {

// Every path reaches the system through its W functions, which take any
// name the file system can hold; the A functions would pass it through the
// ANSI code page, where a character outside that page is lost. The path is
// UTF-8 (the entry point made the command line so); the result is empty for
// a null path, an empty one or one that is not valid UTF-8, and each caller
// then fails as for a name that cannot be opened.
std::wstring wide_path(const char* path) { return path == nullptr ? std::wstring() : utf8_to_wide(path); }

HANDLE open_handle(const std::wstring& path) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

DWORD attributes_of(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

// An open file handle, closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(const char* path) : handle_(open_handle(wide_path(path))) {}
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

// The identity of what the wide path names, links followed; false when
// there is none.
bool identity_of(const std::wstring& path, FileIdentity* identity) {
  const HANDLE handle = open_handle(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// COM1-COM9 and LPT1-LPT9.
bool is_numbered_device(std::string_view stem) {
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  const std::string_view word = stem.substr(0, 3);
  return equal_ignoring_case(word, "COM") || equal_ignoring_case(word, "LPT");
}

// A device name opens the device in every folder, whether or not a file of
// that name is listed there.
bool names_device(const char* path) {
  std::string_view name(path);
  const std::size_t last = name.find_last_of("\\/:");
  if (last != std::string_view::npos) name.remove_prefix(last + 1);
  return platform_is_reserved_name(std::string(name));
}

// A folder's listing, closed when it goes out of scope.
class FolderSearch {
 public:
  FolderSearch(const std::wstring& pattern, WIN32_FIND_DATAW& found)
      : handle_(FindFirstFileW(pattern.c_str(), &found)) {}
  ~FolderSearch() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool next(WIN32_FIND_DATAW& found) const { return FindNextFileW(handle_, &found) != 0; }

 private:
  HANDLE handle_;
};

// What a link (a reparse point) leads to: the attributes of its target.
FolderItemKind link_target_kind(const std::wstring& path) {
  const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FolderItemKind::Other;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return FolderItemKind::Other;
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return folder ? FolderItemKind::Folder : FolderItemKind::File;
}

// folder ends in a separator (or a drive's ':').
FolderItem folder_item(const std::wstring& folder, const WIN32_FIND_DATAW& found) {
  FolderItem item;
  item.name = wide_to_utf8(found.cFileName);
  item.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (item.link) {
    item.kind = link_target_kind(folder + found.cFileName);
  } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    item.kind = FolderItemKind::Folder;
  } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0) {
    item.kind = FolderItemKind::File;
  }
  return item;
}

// Hands an error to the caller that asked.
void tell_failure(SystemError* failure, SystemError error) {
  if (failure != nullptr) *failure = error;
}

SystemError win32_error(DWORD code) { return SystemError{static_cast<std::int32_t>(code)}; }

// Tells the caller, when it asked, the system's words for error `code`
// (never none: a failure the C runtime left without a code still has one).
void tell_system_error(ReadProblem* problem, DWORD code) {
  if (problem == nullptr) return;
  problem->not_regular = false;
  problem->system_reason = code == 0 ? "error 0" : platform_error_text(win32_error(code));
}

void tell_not_regular(ReadProblem* problem) {
  if (problem == nullptr) return;
  problem->not_regular = true;
  problem->system_reason.clear();
}

}  // namespace

SystemError platform_last_error() {
  // The C runtime finds a short write itself, without a Win32 error.
  if (errno == ENOSPC) return win32_error(ERROR_DISK_FULL);
  return win32_error(_doserrno);
}

// The message in the user's language; its line end (and any other control
// character, which a message has no business holding) does not reach the
// report.
std::string platform_error_text(SystemError error) {
  if (error.code == 0) return std::string();
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring wide = length != 0 && message != nullptr ? std::wstring(message, length) : std::wstring();
  if (message != nullptr) LocalFree(message);
  for (wchar_t& c : wide) {
    if (c < 0x20) c = L' ';
  }
  while (!wide.empty() && wide.back() == L' ') wide.pop_back();
  if (wide.empty()) return "error " + std::to_string(static_cast<std::uint32_t>(error.code));
  return wide_to_utf8(wide);
}

namespace {

// Only a file on a disc is read: a console, a printer port, the NUL device
// or a pipe is no file to read whole (a folder does not open at all). The
// C library keeps the system's own code of a failed open in _doserrno.
std::FILE* open_disc_file(const char* path, ReadProblem* problem) {
  const std::wstring wide = wide_path(path);
  if (wide.empty()) {
    tell_system_error(problem, ERROR_INVALID_NAME);
    return nullptr;
  }
  _doserrno = 0;
  errno = 0;
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) {
    tell_system_error(problem, static_cast<DWORD>(_doserrno));
    return nullptr;
  }
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
    std::fclose(file);
    tell_not_regular(problem);
    // Refused here, not by the system: nothing for platform_last_error.
    _doserrno = 0;
    errno = 0;
    return nullptr;
  }
  return platform_unbuffered(file);
}

}  // namespace

std::FILE* platform_open_read(const char* path) { return open_disc_file(path, nullptr); }

std::FILE* platform_open_write(const char* path) {
  const std::wstring wide = wide_path(path);
  if (wide.empty()) return nullptr;
  return platform_unbuffered(_wfopen(wide.c_str(), L"wb"));
}

// _O_EXCL makes the name the caller's alone: it fails for any existing name.
std::FILE* platform_create_new(const char* path, SystemError* failure) {
  const std::wstring wide = wide_path(path);
  if (wide.empty()) {
    tell_failure(failure, win32_error(ERROR_INVALID_NAME));
    return nullptr;
  }
  // Cleared first, so that the code read on failure is this call's.
  _doserrno = 0;
  errno = 0;
  const int descriptor = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) {
    tell_failure(failure, platform_last_error());
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    tell_failure(failure, platform_last_error());
    _close(descriptor);
  }
  return platform_unbuffered(file);
}

// A read-only file is never replaced, and Windows keeps no other bits that
// a copy could take over.
std::FILE* platform_create_replacement(const char* path, const char* /*replaced*/) {
  return platform_create_new(path, nullptr);
}

bool platform_replace(const char* from, const char* to) {
  const std::wstring wide_from = wide_path(from);
  const std::wstring wide_to = wide_path(to);
  return !wide_from.empty() && !wide_to.empty() &&
         MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool platform_remove(const char* path) {
  const std::wstring wide = wide_path(path);
  return !wide.empty() && DeleteFileW(wide.c_str()) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails for a name that is taken.
bool platform_rename_new(const char* from, const char* to, SystemError* failure) {
  if (from == nullptr || to == nullptr) return false;
  if (MoveFileExW(utf8_to_wide(from).c_str(), utf8_to_wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0) return true;
  tell_failure(failure, win32_error(GetLastError()));
  return false;
}

std::FILE* platform_open_read_sized(const char* path, std::int64_t& length) {
  std::FILE* file = platform_open_read(path);
  length = platform_file_length(file);
  return file;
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

// A Windows file is read through the C library's stream, as every other
// file here is: the handle is the std::FILE*.
bool platform_reader_open(const char* path, PlatformReader* reader, ReadProblem* problem) {
  if (reader == nullptr) return false;
  std::FILE* file = open_disc_file(path, problem);
  if (file == nullptr) return false;
  const std::int64_t length = platform_file_length(file);
  if (length < 0) {
    tell_system_error(problem, GetLastError());
    std::fclose(file);
    return false;
  }
  reader->handle = reinterpret_cast<std::intptr_t>(file);
  reader->length = length;
  return true;
}

std::int64_t platform_reader_read(PlatformReader* reader, std::uint8_t* destination, std::int64_t count,
                                  ReadProblem* problem) {
  if (reader == nullptr || reader->handle == -1 || destination == nullptr || count <= 0) return 0;
  auto* file = reinterpret_cast<std::FILE*>(reader->handle);
  const std::size_t got = std::fread(destination, 1, static_cast<std::size_t>(count), file);
  if (got < static_cast<std::size_t>(count) && std::ferror(file) != 0) {
    tell_system_error(problem, static_cast<DWORD>(_doserrno));
  }
  return static_cast<std::int64_t>(got);
}

void platform_reader_close(PlatformReader* reader) {
  if (reader == nullptr || reader->handle == -1) return;
  std::fclose(reinterpret_cast<std::FILE*>(reader->handle));
  reader->handle = -1;
}

// The file attributes answer for "Z:" and for a folder written with a
// trailing separator, both of which the C library's stat refuses.
bool platform_is_directory(const char* path) {
  const DWORD attributes = attributes_of(wide_path(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

PathKind platform_path_kind(const char* path) {
  if (path == nullptr) return PathKind::Missing;
  if (names_device(path)) return PathKind::Other;
  const DWORD attributes = attributes_of(wide_path(path));
  // A reparse point is a symbolic link or a junction.
  const DWORD not_a_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & not_a_file) != 0) return PathKind::Other;
  // A device or a pipe need not show its attributes; opening it tells.
  const FileHandle file(path);
  if (file.opened() && !file.on_disc()) return PathKind::Other;
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? PathKind::ReadOnlyFile : PathKind::File;
}

// Opening follows a symbolic link to its target, and a link that points to
// nothing does not open.
PathKind platform_target_kind(const char* path) {
  if (path == nullptr) return PathKind::Missing;
  if (names_device(path)) return PathKind::Other;
  const FileHandle file(path);
  if (!file.opened()) return PathKind::Missing;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.on_disc() || !file.information(info)) return PathKind::Other;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Other;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? PathKind::ReadOnlyFile : PathKind::File;
}

bool platform_is_regular_file(const char* path) {
  if (path == nullptr) return false;
  const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Each name is asked about by its path, as platform_is_regular_file asks.
bool platform_list_folder(const char* path, std::vector<FolderName>& names, ReadProblem* problem) {
  names.clear();
  if (path == nullptr || *path == '\0') return false;
  std::string folder(path);
  if (!platform_is_separator(folder.back()) && folder.back() != ':') folder += '\\';
  const std::string pattern = folder + '*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(wide_path(pattern.c_str()).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) tell_system_error(problem, code);
    return code == ERROR_FILE_NOT_FOUND;
  }
  do {
    const std::string name = wide_to_utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back({name, false});
  } while (FindNextFileW(search, &found) != 0);
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    tell_system_error(problem, code);
    return false;
  }
  for (FolderName& name : names) name.regular_file = platform_is_regular_file((folder + name.name).c_str());
  return true;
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
    // A part of valid UTF-8 that ends before a separator is valid UTF-8.
    const std::wstring folder = utf8_to_wide(std::string_view(whole).substr(0, end));
    if (!folder.empty()) CreateDirectoryW(folder.c_str(), nullptr);
  }
  return platform_is_directory(path);
}

bool platform_is_separator(char c) { return c == '\\' || c == '/'; }

// Standard output in text mode would turn every line end into CR LF; the
// output is the product and must be the same bytes on every platform.
void platform_prepare_console() { _setmode(_fileno(stdout), _O_BINARY); }

// Windows has no file-size signal.
void platform_ignore_file_size_signal() {}

// The C runtime of the Windows build offers no such setting; its heap's
// policy stays as it is.
void platform_keep_freed_memory() {}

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

bool platform_file_identity(const char* path, FileIdentity* identity) {
  if (path == nullptr || identity == nullptr) return false;
  return identity_of(utf8_to_wide(path), identity);
}

// The system names the file a handle reaches, reparse points followed, as
// "\\?\C:\folder\file"; the part before its last '\' is the folder that
// holds it (with its '\' kept after a drive's ':', which names the root).
bool platform_holding_folder_identity(const char* path, FileIdentity* identity) {
  constexpr DWORD FINAL_NAME = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  if (path == nullptr || identity == nullptr) return false;
  const HANDLE handle = open_handle(wide_path(path));
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FINAL_NAME);
  if (length >= name.size()) {
    // Too short: the answer is the room needed, its terminator included.
    name.resize(length);
    length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FINAL_NAME);
  }
  CloseHandle(handle);
  if (length == 0 || length >= name.size()) return false;
  name.resize(length);
  const std::size_t last = name.rfind(L'\\');
  if (last == std::wstring::npos) return false;
  name.erase(last > 0 && name[last - 1] == L':' ? last + 1 : last);
  return identity_of(name, identity);
}

// FindFirstFileW lists a folder through a pattern; "." and ".." come with
// every folder but the root of a drive.
bool platform_list_folder(const char* path, std::vector<FolderItem>& items) {
  if (path == nullptr) return false;
  std::wstring folder = utf8_to_wide(path);
  const bool ends_in_separator = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
  if (!folder.empty() && !ends_in_separator && folder.back() != L':') folder += L'\\';
  WIN32_FIND_DATAW found{};
  const FolderSearch search(folder + L'*', found);
  if (!search.opened()) return false;
  const std::size_t before = items.size();
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") items.push_back(folder_item(folder, found));
  } while (search.next(found));
  if (GetLastError() == ERROR_NO_MORE_FILES) return true;
  items.resize(before);
  return false;
}

bool platform_is_terminal(std::FILE* stream) {
  if (stream == nullptr) return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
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
