// The one allocation point of the system's records and buffers. Tests make
// it fail on purpose to reach the "Cannot allocate" reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace korlix {

// False when an injected failure is due; counts the allocation otherwise.
bool memory_may_allocate();

// After `successes` further allocations succeed, the next one fails (once).
// A negative value switches injection off.
void memory_fail_after(std::int32_t successes);

// A value-initialised T, or null when memory is short (or a failure is
// injected). The caller owns the result.
template <class T>
std::unique_ptr<T> memory_new() {
  if (!memory_may_allocate()) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T());
}

// `count` bytes, not zero-filled (a stream fills its buffer before it reads
// from it), or null when memory is short (or a failure is injected).
std::unique_ptr<std::uint8_t[]> memory_new_bytes(std::size_t count);

// Where a buffer that a whole file is read into starts: on a page boundary
// (of the common 4 KiB page; a larger page is a multiple of it). read(2)
// into a destination a few bytes past a page start costs measurably more
// than into an aligned one, and malloc puts a large block 16 bytes past one.
inline constexpr std::size_t LOAD_ALIGNMENT = 4096;

// `count` bytes at a multiple of LOAD_ALIGNMENT, not zero-filled. Throws
// std::bad_alloc when memory is short, as a container's allocator must. The
// caller releases them with memory_release_aligned.
void* memory_aligned_bytes(std::size_t count);
void memory_release_aligned(void* bytes) noexcept;

}  // namespace korlix
