// The memory of the JSON values a run's object is made of. An object is
// many small values (each file of a listing is an object of ten keys, its
// name strings, its list of blocks), and every one of them is a separate
// allocation of the JSON library; a run lists file after file and image
// after image, making and freeing the same sizes again and again. So the
// values come from one pool that keeps what they free for the next (the
// standard library's unsynchronized pool: KORLIX runs on one thread).
//
// Under AddressSanitizer the pool would hide a value's memory from it: a
// piece handed back is poisoned until the pool hands it out again, so a
// value read after it is freed is still caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// KORLIX_ASAN: defined in a build with AddressSanitizer, whose pool poisons
// what it holds (g++ says so with __SANITIZE_ADDRESS__, clang with
// __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define KORLIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORLIX_ASAN 1
#endif
#endif

namespace korlix {

// The run's pool of JSON memory.
std::pmr::memory_resource& json_memory();

// The JSON library makes its allocators where it needs one, so the
// allocator is stateless and always draws on json_memory().
template <typename T>
class JsonAllocator {
 public:
  using value_type = T;

  JsonAllocator() noexcept = default;
  template <typename U>
  JsonAllocator(const JsonAllocator<U>& /*other*/) noexcept {}  // NOLINT: rebinding converts implicitly

  T* allocate(std::size_t count) {
    return static_cast<T*>(json_memory().allocate(count * sizeof(T), alignof(T)));
  }
  void deallocate(T* values, std::size_t count) noexcept {
    json_memory().deallocate(values, count * sizeof(T), alignof(T));
  }

  template <typename U>
  bool operator==(const JsonAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};

// A string of a JSON value, a key or a value, its memory from the pool too.
using JsonString = std::basic_string<char, std::char_traits<char>, JsonAllocator<char>>;

// The JSON values KORLIX makes: objects keep their keys in the order they
// were given, as nlohmann::ordered_json does, with their memory from the pool.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, JsonString, bool, std::int64_t,
                                  std::uint64_t, double, JsonAllocator>;

}  // namespace korlix
