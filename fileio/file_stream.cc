#include "fileio/file_stream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/memory.h"
#include "fileio/platform.h"

namespace korlix {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A platform reader closed when it goes.
struct Reader {
  PlatformReader reader;
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { platform_reader_close(&reader); }
};

// Sizes and offsets are signed 32-bit throughout, so the longest file the
// layer handles is 2147483647 bytes; anything longer is refused rather than
// allowed to wrap to a negative or short length.
constexpr std::int64_t LONGEST_FILE = std::numeric_limits<std::int32_t>::max();

// The kind of a stream is fixed at open by the read bit alone, and every
// operation asks the same question, so a stream is always exactly one kind
// (a mode with both bits set is a read stream, a mode with neither a write
// stream).
bool is_read_stream(const FileStream* stream) {
  return stream != nullptr && (stream->mode & STREAM_READ) != 0;
}
bool is_write_stream(const FileStream* stream) {
  return stream != nullptr && (stream->mode & STREAM_READ) == 0;
}

// A file's length when it fits the layer's sizes, else -1.
std::int64_t usable_length(std::int64_t length) { return length < 0 || length > LONGEST_FILE ? -1 : length; }

// Loads the window with the file's bytes from `offset` on; the file's own
// place must stand at `offset`. A file that yields fewer bytes than its
// measured size promised (it shrank while open, or reading failed) ends
// where its bytes ended: the stream never hands out bytes it did not read.
void refill_window(FileStream& stream, std::int32_t offset) {
  stream.window_start = offset;
  const std::int32_t wanted = std::min(stream.capacity, stream.size - offset);
  stream.fill = 0;
  if (wanted > 0) {
    stream.fill = static_cast<std::int32_t>(
        std::fread(stream.buffer.get(), 1, static_cast<std::size_t>(wanted), stream.file));
  }
  if (stream.fill < wanted) stream.size = offset + stream.fill;
}

// Opens `path` for reading and measures it. Returns the file, owned by the
// caller, with `size` and `capacity` set; null when it cannot be opened or
// is too long.
FilePtr open_for_reading(const char* path, FileStream& stream) {
  std::int64_t measured = -1;
  FilePtr file(platform_open_read_sized(path, measured));
  if (!file) return nullptr;
  const std::int64_t length = usable_length(measured);
  if (length < 0) return nullptr;
  stream.size = static_cast<std::int32_t>(length);
  // The window is never longer than the file, so a short file is read whole
  // by one refill into a buffer of exactly its length.
  stream.capacity = std::min(stream.size, STREAM_READ_WINDOW);
  return file;
}

// A replacing stream writes beside its target under a name of its own, tried
// in turn until one is free (another run may write into the same folder).
constexpr std::int32_t TEMPORARY_ATTEMPTS = 100;
std::int32_t next_temporary_number = 0;

// Length of the folder part of path, up to and including its last
// separator (or a drive designator such as "C:"); 0 for a bare name.
std::size_t folder_part_length(const std::string& path) {
  for (std::size_t end = path.size(); end > 0; --end) {
    const char c = path[end - 1];
    if (platform_is_separator(c) || (platform_has_drive_designators && c == ':' && end == 2)) return end;
  }
  return 0;
}

// A new hidden file in the folder of `target` (when `replacing`, with
// target's permission bits from the start); its path goes to `created`.
// When none can be made, `failure` (unless null) receives why the last
// attempt failed.
FilePtr create_temporary_beside(const std::string& target, std::string& created, bool replacing,
                                SystemError* failure) {
  const std::string folder = target.substr(0, folder_part_length(target));
  for (std::int32_t attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
    std::string candidate = folder + ".korlix-" + std::to_string(next_temporary_number++) + ".tmp";
    // A copy that replaces a file is made with that file's permission bits;
    // a file that is new takes the umask's, as any new file does.
    FilePtr file(replacing ? platform_create_replacement(candidate.c_str(), target.c_str())
                           : platform_create_new(candidate.c_str(), failure));
    if (file) {
      created = std::move(candidate);
      return file;
    }
  }
  return nullptr;
}

// Marks a write stream as failed by the call just made, keeping the first
// reason the system gave.
void note_write_failure(FileStream& stream) {
  stream.write_failed = true;
  if (stream.failure.code == 0) stream.failure = platform_last_error();
}

// Closes the file of a write stream after handing on what is pending. True
// when every byte put reached the file.
bool close_written_file(FileStream& stream) {
  if (stream.file == nullptr) return false;
  stream_flush(&stream);
  // fclose reports what the file system could not finish, too.
  const bool closed = std::fclose(stream.file) == 0;
  if (!closed) note_write_failure(stream);
  stream.file = nullptr;
  return closed && !stream.write_failed;
}

// A write stream for path with its buffer but no file yet, or null when
// memory is short.
std::unique_ptr<FileStream> unopened_write_stream(const char* path) {
  std::unique_ptr<FileStream> stream = memory_new<FileStream>();
  if (!stream) return nullptr;
  stream->mode = STREAM_WRITE;
  stream->capacity = STREAM_WRITE_BUFFER;
  stream->buffer = memory_new_bytes(static_cast<std::size_t>(stream->capacity));
  if (!stream->buffer) return nullptr;
  stream->target = path;
  return stream;
}

}  // namespace

FileStream* stream_open(const char* path, std::int32_t mode) {
  if (path == nullptr) return nullptr;
  std::unique_ptr<FileStream> stream = memory_new<FileStream>();
  if (!stream) return nullptr;
  stream->mode = mode;
  FilePtr file;
  if (is_read_stream(stream.get())) {
    file = open_for_reading(path, *stream);
  } else {
    file.reset(platform_open_write(path));
    stream->capacity = STREAM_WRITE_BUFFER;
  }
  if (!file) return nullptr;
  stream->buffer = memory_new_bytes(static_cast<std::size_t>(stream->capacity));
  if (!stream->buffer) return nullptr;
  stream->file = file.release();
  return stream.release();
}

FileStream* stream_create_new(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  std::unique_ptr<FileStream> stream = unopened_write_stream(path);
  if (!stream) return nullptr;
  FilePtr file(platform_create_new(path, nullptr));
  if (!file) return nullptr;
  stream->unfinished = stream->target;
  stream->file = file.release();
  return stream.release();
}

// A new name is created for the copy itself: should the copy fail, it is
// removed again, and nothing is left of it. An existing file keeps its
// bytes until the finished copy is renamed over it. Creating the file under
// its own name comes first: that succeeds exactly when nothing has the
// name (not even a dangling link), and then the file system need not be
// asked what the name holds.
FileStream* stream_open_replacing(const char* path) {
  if (FileStream* created = stream_create_new(path)) return created;
  return stream_replace_existing(path);
}

FileStream* stream_replace_existing(const char* path) {
  // Nothing else is ever written through: links, devices, folders,
  // read-only files.
  if (path == nullptr || *path == '\0' || platform_path_kind(path) != PathKind::File) return nullptr;
  std::unique_ptr<FileStream> stream = unopened_write_stream(path);
  if (!stream) return nullptr;
  FilePtr file = create_temporary_beside(stream->target, stream->unfinished, true, nullptr);
  if (!file) return nullptr;
  stream->written_beside = true;
  stream->file = file.release();
  return stream.release();
}

FileStream* stream_create_beside(const char* path, SystemError* failure) {
  if (path == nullptr || *path == '\0') return nullptr;
  std::unique_ptr<FileStream> stream = unopened_write_stream(path);
  if (!stream) return nullptr;
  FilePtr file = create_temporary_beside(stream->target, stream->unfinished, false, failure);
  if (!file) return nullptr;
  stream->written_beside = true;
  stream->file = file.release();
  return stream.release();
}

bool stream_complete(FileStream* stream) {
  if (!is_write_stream(stream)) return false;
  const bool complete = close_written_file(*stream);
  stream->write_failed = stream->write_failed || !complete;
  return complete;
}

bool stream_publish(FileStream* stream) {
  if (!is_write_stream(stream) || stream->file != nullptr || stream->write_failed || stream->unfinished.empty())
    return false;
  if (!platform_rename_new(stream->unfinished.c_str(), stream->target.c_str(), &stream->failure)) {
    platform_remove(stream->unfinished.c_str());
    stream->unfinished.clear();
    stream->write_failed = true;
    return false;
  }
  stream->unfinished.clear();
  return true;
}

bool stream_finish(FileStream* stream) {
  if (!is_write_stream(stream)) return false;
  bool complete = close_written_file(*stream);
  if (!stream->unfinished.empty()) {
    if (complete && stream->written_beside) {
      complete = platform_replace(stream->unfinished.c_str(), stream->target.c_str());
    }
    if (!complete) platform_remove(stream->unfinished.c_str());
    stream->unfinished.clear();
  }
  stream->write_failed = stream->write_failed || !complete;
  return complete;
}

void stream_close(FileStream* stream) {
  if (stream == nullptr) return;
  if (!stream->unfinished.empty()) {
    // A replacing stream closed before it was finished is abandoned.
    if (stream->file != nullptr) std::fclose(stream->file);
    platform_remove(stream->unfinished.c_str());
  } else {
    stream_flush(stream);
    if (stream->file != nullptr) std::fclose(stream->file);
  }
  delete stream;
}

void stream_flush(FileStream* stream) {
  if (!is_write_stream(stream) || stream->fill == 0) return;
  if (stream->file == nullptr) {
    stream->write_failed = true;  // finished: the bytes have nowhere to go
    stream->fill = 0;
    return;
  }
  const std::size_t pending = static_cast<std::size_t>(stream->fill);
  // The pending bytes are handed on in one piece; if the file system takes
  // fewer, they are gone, and the stream remembers that it lost data.
  if (std::fwrite(stream->buffer.get(), 1, pending, stream->file) != pending) note_write_failure(*stream);
  stream->fill = 0;
}

bool stream_write_failed(const FileStream* stream) { return stream != nullptr && stream->write_failed; }

SystemError stream_failure(const FileStream* stream) { return stream == nullptr ? SystemError{} : stream->failure; }

std::int32_t stream_size(const FileStream* stream) { return stream == nullptr ? 0 : stream->size; }

bool stream_at_end(const FileStream* stream) { return stream == nullptr || stream->position >= stream->size; }

std::uint8_t stream_get_byte(FileStream* stream) {
  if (!is_read_stream(stream) || stream->position >= stream->size) return 0;
  if (stream->position - stream->window_start >= stream->fill) {
    // The window is used up; by the invariant the file stands at `position`.
    refill_window(*stream, stream->position);
    if (stream->position >= stream->size) return 0;
  }
  const std::uint8_t byte = stream->buffer[static_cast<std::size_t>(stream->position - stream->window_start)];
  ++stream->position;
  return byte;
}

std::int32_t stream_read(FileStream* stream, std::uint8_t* destination, std::int32_t count) {
  if (destination == nullptr) return 0;
  std::int32_t stored = 0;
  while (stored < count && !stream_at_end(stream)) {
    const std::int32_t before = stream->position;
    const std::uint8_t byte = stream_get_byte(stream);
    if (stream->position == before) break;  // the file ended before its measured size
    destination[stored] = byte;
    ++stored;
  }
  return stored;
}

void stream_put_byte(FileStream* stream, std::uint8_t byte) {
  if (!is_write_stream(stream)) return;
  // A full buffer is handed on only when one more byte arrives.
  if (stream->fill == stream->capacity) stream_flush(stream);
  stream->buffer[static_cast<std::size_t>(stream->fill)] = byte;
  ++stream->fill;
}

std::int32_t stream_write(FileStream* stream, const std::uint8_t* source, std::int32_t count) {
  if (source == nullptr || !is_write_stream(stream)) return count;
  if (stream->buffer == nullptr || stream->capacity <= 0) {
    if (count > 0) stream->write_failed = true;  // nowhere to keep the bytes
    return count;
  }
  // Copied as many bytes at a time as the buffer takes (GET writes whole
  // files through here); as with single bytes, a full buffer is handed on
  // only when more bytes arrive.
  for (std::int32_t done = 0; done < count;) {
    if (stream->fill == stream->capacity) stream_flush(stream);
    const std::int32_t piece = std::min(count - done, stream->capacity - stream->fill);
    std::copy_n(source + done, piece, stream->buffer.get() + stream->fill);
    stream->fill += piece;
    done += piece;
  }
  return count;
}

void stream_write_at_once(FileStream* stream, const std::uint8_t* source, std::int32_t count) {
  if (source == nullptr || count <= 0 || !is_write_stream(stream)) return;
  stream_flush(stream);
  if (stream->file == nullptr) {
    stream->write_failed = true;  // finished: the bytes have nowhere to go
    return;
  }
  const auto length = static_cast<std::size_t>(count);
  if (std::fwrite(source, 1, length, stream->file) != length) note_write_failure(*stream);
}

void stream_write_string(FileStream* stream, const char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) stream_put_byte(stream, static_cast<std::uint8_t>(*text));
}

std::int32_t stream_seek(FileStream* stream, std::int32_t offset, std::int32_t whence) {
  if (!is_read_stream(stream)) return 0;
  // Worked out in 64 bits: position + offset and size - offset can both
  // leave the 32-bit range before the clamp brings them back.
  std::int64_t target = offset;
  if (whence == 1) target = std::int64_t{stream->position} + offset;
  if (whence == 2) target = std::int64_t{stream->size} - offset;
  stream->position = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, stream->size));
  const std::int32_t place = stream->position;
  if (place >= stream->window_start && place - stream->window_start < stream->fill) return place;
  if (platform_seek(stream->file, place)) {
    refill_window(*stream, place);
  } else {
    // A file that cannot be positioned cannot be read from here on.
    stream->window_start = place;
    stream->fill = 0;
    stream->size = place;
  }
  return place;
}

std::int32_t file_size(const char* path) {
  if (path == nullptr) return 0;
  std::int64_t measured = -1;
  const FilePtr file(platform_open_read_sized(path, measured));
  if (!file) return 0;
  const std::int64_t length = usable_length(measured);
  return length < 0 ? 0 : static_cast<std::int32_t>(length);
}

bool file_load(const char* path, LoadedBytes& out) {
  std::int64_t whole_length = 0;
  // A file too long for the layer's sizes loads nothing and is refused.
  if (!file_load_bounded(path, LONGEST_FILE, 0, out, whole_length)) return false;
  return whole_length <= LONGEST_FILE;
}

bool file_load_bounded(const char* path, std::int64_t limit, std::int64_t head, LoadedBytes& out,
                       std::int64_t& whole_length) {
  out.clear();
  whole_length = 0;
  if (path == nullptr || head < 0 || head > limit || limit > LONGEST_FILE) return false;
  Reader file;
  if (!platform_reader_open(path, &file.reader)) return false;
  whole_length = file.reader.length;
  if (whole_length <= 0 || !memory_may_allocate()) return false;
  const auto count = static_cast<std::size_t>(whole_length <= limit ? whole_length : head);
  try {
    out.resize(count);
  } catch (const std::bad_alloc&) {
    return false;  // a memory shortage is an ordinary failure here
  }
  const auto wanted = static_cast<std::int64_t>(count);
  if (count > 0 && platform_reader_read(&file.reader, out.data(), wanted) != wanted) {
    out.clear();
    out.shrink_to_fit();
    return false;
  }
  return true;
}

// The first read asks for what the system reports and one byte more, so
// that the end is found at once for a file whose length is true; the
// buffer then grows by doubling up to limit + 1.
bool file_read_to_end(const char* path, std::int64_t limit, LoadedBytes& out, ReadProblem& problem) {
  out.clear();
  problem = ReadProblem{};
  if (path == nullptr || limit < 0 || limit >= LONGEST_FILE) return false;
  Reader file;
  if (!platform_reader_open(path, &file.reader, &problem)) return false;
  const std::int64_t most = limit + 1;
  std::int64_t room = std::clamp<std::int64_t>(file.reader.length + 1, 1, most);
  std::int64_t done = 0;
  try {
    for (;;) {
      out.resize(static_cast<std::size_t>(room));
      const std::int64_t got = platform_reader_read(&file.reader, out.data() + done, room - done, &problem);
      done += got;
      if (!problem.system_reason.empty()) {
        out.clear();
        return false;
      }
      if (done < room || room == most) break;
      room = std::min(most, room * 2);
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    problem.system_reason = std::strerror(ENOMEM);
    return false;
  }
  out.resize(static_cast<std::size_t>(done));
  return true;
}

bool file_holds(const char* path, std::span<const std::uint8_t> bytes, SystemError* failure) {
  if (path == nullptr) return false;
  std::int64_t length = -1;
  const FilePtr file(platform_open_read_sized(path, length));
  if (!file) {
    if (failure != nullptr) *failure = platform_last_error();
    return false;
  }
  if (length <= 0 || length > LONGEST_FILE || static_cast<std::uint64_t>(length) != bytes.size()) return false;
  // One piece's buffer, reused: reading the file whole would touch as many
  // fresh pages again as the bytes compared with.
  std::array<std::uint8_t, READ_BACK_PIECE> piece;
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t wanted = std::min(piece.size(), bytes.size() - done);
    if (std::fread(piece.data(), 1, wanted, file.get()) != wanted) {
      // A file that ends early is no failure of the system's.
      if (failure != nullptr && std::ferror(file.get()) != 0) *failure = platform_last_error();
      return false;
    }
    if (!std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(wanted),
                    bytes.begin() + static_cast<std::ptrdiff_t>(done))) {
      return false;
    }
    done += wanted;
  }
  return true;
}

bool file_exists(const char* path) {
  if (path == nullptr) return false;
  const FilePtr file(platform_open_read(path));
  return file != nullptr;
}

bool is_directory(const char* path) { return path != nullptr && platform_is_directory(path); }

}  // namespace korlix
