// The links between the entries of a directory.
//
// The next extent of an entry is the lowest other entry whose name is the
// same on all 12 bytes (low 7 bits) and whose extent number is exactly one
// higher. An extent number only ever rises along a chain, so a chain never
// revisits an entry and has at most 256 links. Finding that entry by a scan
// would cost a pass over the directory per link; instead each entry is
// linked once, as it is added, through an index of the entries by name and
// extent number. Entries arrive in index order, so the first one of a name
// and extent number is also the lowest.
#include "dosdir/extent_links.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace korlix {
namespace {

constexpr std::uint64_t FNV_PRIME = 1099511628211u;
// Odd 64-bit multipliers with their bits spread evenly (the golden ratio's,
// and two of the finaliser of MurmurHash3).
constexpr std::uint64_t LOW_WORD_MIX = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t HIGH_WORD_MIX = 0xC4CEB9FE1A85EC53u;
constexpr std::uint64_t FINAL_MIX = 0xFF51AFD7ED558CCDu;

// A hash of what name_equal compares (the low 7 bits of all 12 bytes, as
// its two words), then folded with the extent number in key_hash: entries
// that chain hash alike. Linking an entry looks up its name at three
// extent numbers, so the name's part is taken once for them. Each word is
// multiplied on its own, side by side, and the sum is mixed again so that
// every byte of either word reaches every bit, where a byte-by-byte hash
// would be a chain of twelve multiplications, each waiting for the last.
std::uint64_t name_hash(NameKeyView key) {
  const NameWords words = name_words(key);
  std::uint64_t hash = words.low * LOW_WORD_MIX + words.high * HIGH_WORD_MIX;
  hash ^= hash >> 33;
  hash *= FINAL_MIX;
  return hash ^ (hash >> 33);
}

std::size_t key_hash(std::uint64_t name, std::int32_t ex) {
  const std::uint64_t hash = (name ^ static_cast<std::uint64_t>(ex)) * FNV_PRIME;
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// The place of key (whose name_hash is `name`) and ex in the index: the
// one that holds them, or the free one where they belong. The index has
// more places than the directory can hold entries, so the probe always
// ends.
std::size_t place_of(const Directory& dir, NameKeyView key, std::uint64_t name, std::int32_t ex) {
  const std::size_t mask = dir.name_index.size() - 1;
  for (std::size_t place = key_hash(name, ex) & mask;; place = (place + 1) & mask) {
    const NameIndexSlot& slot = dir.name_index[place];
    if (slot.first == EntryIndex::None) return place;
    const DirEntry& held = dir.entries[static_cast<std::size_t>(slot.first)];
    if (held.ex() == ex && name_equal(held.key(), key)) return place;
  }
}

EntryIndex first_of(const Directory& dir, NameKeyView key, std::uint64_t name, std::int32_t ex) {
  if (dir.name_index.empty()) return EntryIndex::None;
  return dir.name_index[place_of(dir, key, name, ex)].first;
}

}  // namespace

void links_reserve(Directory& dir) {
  const auto entries = static_cast<std::size_t>(std::max(dir.capacity, 0));
  dir.files.reserve(entries);
  dir.next_extent.reserve(entries);
  dir.next_same_key.reserve(entries);
  // At most a quarter full, the index nearly always finds a key at its first
  // place, so that linking one more entry costs the same however many came
  // before it. The entries were reserved first, and each takes more than
  // four bytes, so four times their number fits a size_t.
  dir.name_index.assign(std::bit_ceil(std::max<std::size_t>(4 * entries, 1)), NameIndexSlot{});
}

// When the added entry is the first of its name and extent number, it is
// the next extent of every entry before it of that name and one extent
// lower: none of those had a next extent until now. So each entry's next
// extent is set once, and linking the whole directory is linear.
void links_add_entry(Directory& dir, EntryIndex added) {
  const DirEntry& entry = dir.entries[static_cast<std::size_t>(added)];
  const std::uint64_t name = name_hash(entry.key());
  NameIndexSlot& own = dir.name_index[place_of(dir, entry.key(), name, entry.ex())];
  const bool first_of_its_key = own.first == EntryIndex::None;
  if (first_of_its_key) {
    own.first = added;
  } else {
    dir.next_same_key[static_cast<std::size_t>(own.last)] = added;
  }
  own.last = added;
  dir.next_extent[static_cast<std::size_t>(added)] = first_of(dir, entry.key(), name, entry.ex() + 1);
  if (!first_of_its_key || entry.ex() == 0) return;
  for (EntryIndex before = first_of(dir, entry.key(), name, entry.ex() - 1); before != EntryIndex::None;
       before = dir.next_same_key[static_cast<std::size_t>(before)]) {
    dir.next_extent[static_cast<std::size_t>(before)] = added;
  }
}

EntryIndex links_first(const Directory& dir, NameKeyView key, std::int32_t ex) {
  return first_of(dir, key, name_hash(key), ex);
}

}  // namespace korlix
