// The platform layer: everything that differs between POSIX and Windows.
// platform_posix.cc and platform_win32.cc implement it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korlix {

// The separator put between a destination folder and a file name.
extern const char platform_path_separator;
// True on Windows, where a destination ending in ':' is a drive designator
// and takes no separator.
extern const bool platform_has_drive_designators;

// Every file the platform opens is handed out without the C library's
// buffer: the stream layer keeps its own window and write buffer, so that
// buffer would only copy every byte once more and split the layer's single
// large reads and writes into several system calls. Null stays null.
inline std::FILE* platform_unbuffered(std::FILE* file) {
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Why a system call failed, in the system's own terms: errno on POSIX, a
// Win32 error code on Windows; 0 when no call failed (memory ran short, or
// the failure was found by comparing, not told by the system).
struct SystemError {
  std::int32_t code = 0;
  bool operator==(const SystemError&) const = default;
};

// The error of the C library call that failed last in this thread, read at
// once after it. On Windows the C runtime keeps the Win32 code behind its
// own error number (_doserrno); a write that the disc took only in part has
// none, and is told as a full disc.
SystemError platform_last_error();
// The system's text for an error, for the end of a message: strerror's on
// POSIX, the system's message on Windows (as UTF-8, without its line end).
// Empty for no error.
std::string platform_error_text(SystemError error);

// Opens an existing regular file for binary reading. A FIFO, a device or a
// folder is not opened (null), and opening never waits for a writer.
std::FILE* platform_open_read(const char* path);
// platform_open_read, and the file's length as platform_file_length tells
// it (-1 when it cannot be told), without asking the system a second time
// where the open has the answer already.
std::FILE* platform_open_read_sized(const char* path, std::int64_t& length);
// Opens path for binary writing as given (creating or emptying it; links
// are followed and a device is opened as such).
std::FILE* platform_open_write(const char* path);
// Creates path as a new file for binary writing. Null when anything, even a
// dangling link, already has that name, or it cannot be created; then
// `failure`, unless null, receives why.
std::FILE* platform_create_new(const char* path, SystemError* failure);
// Creates path as platform_create_new does, for a copy that is to take the
// place of the regular file `replaced`: on POSIX it has replaced's
// permission bits (mode & 0777, never set-user-id, set-group-id or sticky)
// from the moment it exists, before a byte is written, and it is null when
// replaced is no regular file. Windows files have no such bits to keep.
std::FILE* platform_create_replacement(const char* path, const char* replaced);
// Renames the file `from` to `to`, replacing a file already there. False
// when that cannot be done; then both keep what they held.
bool platform_replace(const char* from, const char* to);
// Removes the file path. False when it cannot be removed.
bool platform_remove(const char* path);

// Gives the file `from` the name `to` only when nothing has that name: a
// file that appeared under it meanwhile is never replaced. False when the
// rename cannot be made; then `from` keeps its name, and `failure`, unless
// null, receives why.
bool platform_rename_new(const char* from, const char* to, SystemError* failure);

// Length of an open file in bytes, or -1 when it cannot be told. Leaves the
// file's place at its start.
std::int64_t platform_file_length(std::FILE* file);

// Moves an open file to an absolute offset; false on failure.
bool platform_seek(std::FILE* file, std::int64_t offset);

// Why a file or a folder could not be read. When a call of the system
// failed, its own words for the error: strerror's text on POSIX, the
// message the system keeps for the error code on Windows. When no call
// failed but the path names no regular file (a FIFO, a device), no words:
// not_regular, which the caller says in its own.
struct ReadProblem {
  bool not_regular = false;
  std::string system_reason;
};

// A regular file open for reading whole, without a C stream: on POSIX its
// descriptor, read straight into the caller's buffer, so that loading an
// image costs one open, one size query and the reads (a stream would ask
// the system for the descriptor's flags again, and its length once more,
// for every image of an archive). `length` is measured once, at open.
struct PlatformReader {
  std::intptr_t handle = -1;  // POSIX: the descriptor; Windows: the std::FILE*
  std::int64_t length = -1;
};
// Opens an existing regular file as platform_open_read does (a FIFO, a
// device or a folder is refused, and opening never waits for a writer) and
// measures it. False when it cannot be opened or measured, and then, when
// `problem` is given, why.
bool platform_reader_open(const char* path, PlatformReader* reader, ReadProblem* problem = nullptr);
// Reads up to count bytes from the reader's place on into destination,
// until count are in or the file ends or fails; the count read. A read the
// system refused is told in `problem`, when given (its system_reason is
// then not empty); a file that ends early leaves it as it was.
std::int64_t platform_reader_read(PlatformReader* reader, std::uint8_t* destination, std::int64_t count,
                                  ReadProblem* problem = nullptr);
// Closes an opened reader; one that is not open is left alone.
void platform_reader_close(PlatformReader* reader);

bool platform_is_directory(const char* path);

// What a path itself names, a link not followed: nothing, a regular file
// this process may write, a regular file it may not, or anything else (a
// link, a FIFO, a device, a folder).
enum class PathKind { Missing, File, ReadOnlyFile, Other };
PathKind platform_path_kind(const char* path);
// What a path leads to, a link followed: as platform_path_kind tells it of
// the file a link points to (Missing when it points to nothing).
PathKind platform_target_kind(const char* path);

// True when path names a regular file, a symbolic link followed.
bool platform_is_regular_file(const char* path);

// A name in a folder, and whether it names a regular file, a link
// followed: what platform_is_regular_file says of the name's path in the
// folder (the folder, a separator unless it ends in one or in a drive's
// ':', the name).
struct FolderName {
  std::string name;
  bool regular_file = false;
};

// The names in the folder path, "." and ".." left out, in no set order,
// each with whether it is a regular file. On POSIX that is taken from the
// type the folder records of each name, and the system is asked only of a
// link or a name of unknown type. False when the folder cannot be read,
// and then, when `problem` is given, the system's reason.
bool platform_list_folder(const char* path, std::vector<FolderName>& names, ReadProblem* problem = nullptr);

// Creates the folder path and any missing parents. True when path names a
// folder afterwards.
bool platform_make_folders(const char* path);

// True for a character that separates the folders of a path ('/'; on
// Windows '\' and '/').
bool platform_is_separator(char c);

// Makes standard output pass bytes unchanged (no CR added before LF).
void platform_prepare_console();

// A file-size limit (ulimit -f) then fails a write like a full disc, which
// is reported and cleaned up, instead of ending the process (POSIX SIGXFSZ).
void platform_ignore_file_size_signal();

// Keeps the memory the process frees for the next allocation, up to the
// largest buffer it holds (a whole disc image), instead of handing it back
// to the system and taking it again page by page: over an archive each
// image's buffer is freed before the next is read, and where the images
// are of one size the C library would map a fresh buffer for each, whose
// every page then faults on first touch (ten times the cost of the rest of
// a CHECK). Only the C library's policy changes; a run's peak memory
// stays that of its largest image.
void platform_keep_freed_memory();

// True when both paths name the same existing file, however spelled
// (hard links and relative spellings included).
bool platform_same_file(const char* a, const char* b);

// Who a file is, however a path to it is spelled: the volume and the file's
// number on it (a device and an inode on POSIX).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder path names, links followed; false
// when there is none.
bool platform_file_identity(const char* path, FileIdentity* identity);

// The identity of the folder that holds the file path names, every link on
// the way followed: for a link, the folder of the file it leads to at last,
// wherever that is. False when there is no such file.
bool platform_holding_folder_identity(const char* path, FileIdentity* identity);

// One name in a folder and what it is: a regular file, a folder or anything
// else, a link followed; `link` when the name itself is a symbolic link (on
// Windows any reparse point).
enum class FolderItemKind { File, Folder, Other };
struct FolderItem {
  std::string name;  // UTF-8 on Windows
  FolderItemKind kind = FolderItemKind::Other;
  bool link = false;
};

// Appends the names in the folder path (not "." or "..") to items, in the
// order the system gives them. False when the folder cannot be read.
bool platform_list_folder(const char* path, std::vector<FolderItem>& items);

// True when the stream is a terminal (on Windows a console).
bool platform_is_terminal(std::FILE* stream);

// True when c may not stand in a file name written by GET: control
// characters, 0x7F and the platform's path separators and reserved marks.
bool platform_is_unsafe_name_char(char c);

// True when `name` (the part before the first '.') is a device name that the
// platform reserves (Windows: CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case).
bool platform_is_reserved_name(const std::string& name);

}  // namespace korlix
