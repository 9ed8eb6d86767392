// Buffered byte stream over one PC file, for reading or for writing, and the
// small path helpers. The layer prints nothing: every failure reaches the
// caller as a null, zero or false result.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/memory.h"
#include "fileio/platform.h"

namespace korlix {

inline constexpr std::int32_t STREAM_READ = 1;
inline constexpr std::int32_t STREAM_WRITE = 2;
inline constexpr std::int32_t STREAM_READ_WINDOW = 131072;
inline constexpr std::int32_t STREAM_WRITE_BUFFER = 32768;

// The allocator of a loaded file's bytes. New elements are left
// uninitialised: a buffer that a read is about to fill wholly need not be
// zero-filled first (for an 800 KiB image that costs more than the rest of a
// listing). The buffer starts on a page boundary, where read(2) fills it
// fastest (base/memory.h).
template <class T>
struct NoFillAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoFillAllocator<U>;
  };
  NoFillAllocator() = default;
  template <class U>
  NoFillAllocator(const NoFillAllocator<U>& /*other*/) noexcept {}
  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(memory_aligned_bytes(count * sizeof(T)));
  }
  void deallocate(T* place, std::size_t /*count*/) noexcept { memory_release_aligned(place); }
  template <class U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};
using LoadedBytes = std::vector<std::uint8_t, NoFillAllocator<std::uint8_t>>;

struct FileStream {
  std::FILE* file = nullptr;
  std::int32_t mode = 0;      // as passed to stream_open; bit 1 = read
  std::int32_t position = 0;  // read: offset of the next byte
  std::int32_t size = 0;      // read: file length measured at open
  std::unique_ptr<std::uint8_t[]> buffer;
  std::int32_t window_start = 0;  // read: file offset of buffer[0]
  std::int32_t fill = 0;          // read: valid bytes; write: pending bytes
  std::int32_t capacity = 0;      // length of buffer
  bool write_failed = false;      // write: the file system refused pending bytes
  SystemError failure{};          // write: why, as the system told it the first time (0: it told nothing)
  std::string target;             // replacing write stream: the path it replaces
  std::string unfinished;         // replacing write stream: the file being written, removed unless finished
  bool written_beside = false;    // unfinished is a new name beside the target, given the target's when finished
};

// Opens path for reading (mode bit 1 set) or writing (creates or empties the
// file). Null when the file cannot be opened, is 2 GiB or longer (read), or
// memory is short. The caller releases the stream with stream_close.
FileStream* stream_open(const char* path, std::int32_t mode);
void stream_close(FileStream* stream);  // flushes a write stream; null is fine
// A write stream on a new file at path, which nothing had that name
// before (not even a dangling link). Null when the name is taken, the file
// cannot be created, or memory is short. Release with stream_close, which
// removes the file when the stream was not finished.
FileStream* stream_create_new(const char* path);
// A write stream that leaves path holding either a complete copy or what
// it held before. When path names a regular file this process may write,
// the bytes go to a new temporary file in the same folder, made with the
// old file's permission bits (POSIX), which stream_finish renames over it:
// path then names a new file, and a hard link to the old one keeps the old
// bytes. When path names nothing, the file is created under its own name.
// Null for any other path (a link, a FIFO, a device, a folder, a read-only
// file), when the file cannot be created, or when memory is short. Release
// with stream_close, which removes the file being written when the stream
// was not finished.
FileStream* stream_open_replacing(const char* path);
// stream_open_replacing for a path whose name is known to be taken (its
// stream_create_new failed): only a regular file this process may write is
// replaced, by a complete copy; null for anything else.
FileStream* stream_replace_existing(const char* path);
// Hands every pending byte of a write stream to its file and closes the
// file; a replacing stream's temporary file then takes the place of its
// target. True when every byte put arrived (and the rename succeeded).
// Otherwise false, and a replacing stream's file is removed: the target
// keeps its old bytes, or a new target is gone. The stream then takes no
// more bytes; it is still released with stream_close.
bool stream_finish(FileStream* stream);

// A write stream for a new file to be called path, written first under a
// temporary name of its own, created exclusively in the same folder; path
// itself is not touched until stream_publish. Null when no temporary file
// can be created (then `failure`, unless null, receives why) or memory is
// short. Release with stream_close, which removes the temporary file unless
// it was published.
FileStream* stream_create_beside(const char* path, SystemError* failure);
// Hands every pending byte of a write stream to its file and closes the
// file, which keeps its temporary name. True when every byte put arrived
// and the close succeeded.
bool stream_complete(FileStream* stream);
// Gives a completed temporary file its path, never replacing a file that
// has that name (it may have appeared while the file was written). True
// when the file has its name; otherwise the temporary file is removed.
bool stream_publish(FileStream* stream);

struct StreamCloser {
  void operator()(FileStream* stream) const { stream_close(stream); }
};
using FileStreamPtr = std::unique_ptr<FileStream, StreamCloser>;

void stream_flush(FileStream* stream);
// True once a flush of the write stream lost bytes (disc full, device
// error). Flush before asking to learn the fate of every byte put so far.
bool stream_write_failed(const FileStream* stream);
// Why a write stream failed, as the system told it the first time a write,
// the close or the rename of stream_publish failed; 0 when it told nothing.
SystemError stream_failure(const FileStream* stream);
std::int32_t stream_size(const FileStream* stream);
bool stream_at_end(const FileStream* stream);
std::uint8_t stream_get_byte(FileStream* stream);
std::int32_t stream_read(FileStream* stream, std::uint8_t* destination, std::int32_t count);
void stream_put_byte(FileStream* stream, std::uint8_t byte);
// Queues count bytes for the file. Returns count in every case, a null or
// read stream included: the result tells nothing of success. Bytes that
// never reach the file are told by stream_write_failed alone.
std::int32_t stream_write(FileStream* stream, const std::uint8_t* source, std::int32_t count);
// Hands whatever is pending and then count bytes to the file at once, in
// one write where the file system takes them so, rather than in pieces of
// the buffer. As with stream_write, failure is told by stream_write_failed.
void stream_write_at_once(FileStream* stream, const std::uint8_t* source, std::int32_t count);
void stream_write_string(FileStream* stream, const char* text);
// whence 0: from the start; 1: from the position; 2: offset counts back
// from the end. The target is clamped to 0..size. Returns the new position.
std::int32_t stream_seek(FileStream* stream, std::int32_t offset, std::int32_t whence);

// Length of the file in bytes; 0 when it cannot be opened or is 2 GiB or more.
std::int32_t file_size(const char* path);
// Loads the whole file into `out` with one open, one size query and one
// read. False (and `out` empty) for a missing, unreadable, empty or 2 GiB+
// file, or when the file could not be read in full.
bool file_load(const char* path, LoadedBytes& out);
// Loads a file of at most `limit` bytes whole into `out`, and of a longer
// file only its first `head` bytes (head <= limit), with one open, one size
// query and one read. `whole_length` receives the file's length, also when
// it is 2 GiB or more. False (and `out` empty) for a missing, unreadable,
// empty or non-regular file, memory shortage or a short read.
bool file_load_bounded(const char* path, std::int64_t limit, std::int64_t head, LoadedBytes& out,
                       std::int64_t& whole_length);
// Reads the regular file at path from its start until it ends, whatever
// length the system reports for it (a file of /proc reports 0 and holds
// more), but never more than limit + 1 bytes: `out` then holds limit + 1,
// which tells a file longer than limit. An empty file gives an empty `out`.
// False (and `out` empty) when the file cannot be opened or read, or is no
// regular file, with why in `problem`; memory shortage is told as the
// system tells it.
bool file_read_to_end(const char* path, std::int64_t limit, LoadedBytes& out, ReadProblem& problem);
// True when the file at path holds exactly `bytes`, no more and no fewer,
// read back in pieces of READ_BACK_PIECE bytes into one buffer rather than
// whole. False for a missing, unreadable, empty or 2 GiB+ file; where the
// system refused the open or a read, `failure` (unless null) receives why.
// (32 KiB: each page of the buffer costs a fault once, each piece a read;
// for a 200 KiB image a larger buffer costs more in faults than it saves.)
inline constexpr std::int32_t READ_BACK_PIECE = 32768;
bool file_holds(const char* path, std::span<const std::uint8_t> bytes, SystemError* failure);
bool file_exists(const char* path);
bool is_directory(const char* path);

}  // namespace korlix
