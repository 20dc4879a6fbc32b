// Variable pages: find, create and reach a variable's cell by index.
#include "vm/varTable.h"

#include <cstdint>
#include <cstring>

#include "vm/asciiFold.h"

namespace {

// Matching ignores case in the ASCII sense only, whatever the locale.
varKey keyOf(std::string_view name) {
  varKey key{};
  const size_t n = name.size() < kVarNameChars ? name.size() : kVarNameChars;
  for (size_t i = 0; i < n; ++i) key[i] = foldAscii(name[i]);
  return key;
}

// Keys compare as two words, not byte by byte or through memcmp.
bool sameKey(const varKey& x, const varKey& y) {
  uint64_t x0, x1, y0, y1;
  std::memcpy(&x0, x.data(), 8);
  std::memcpy(&x1, x.data() + 8, 8);
  std::memcpy(&y0, y.data(), 8);
  std::memcpy(&y1, y.data() + 8, 8);
  return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

// Every byte of the key reaches the low bits, which pick the slot: names
// often differ only in their last characters (buf1, buf2).
uint64_t keyHash(const varKey& key) {
  uint64_t a, b;
  std::memcpy(&a, key.data(), 8);
  std::memcpy(&b, key.data() + 8, 8);
  uint64_t h = a * 0x9E3779B97F4A7C15ull + b;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 29);
}

}  // namespace

int varTable::find(std::string_view name) const {
  // An empty name matches nothing: the first empty slot ends the search.
  if (name.empty() || name[0] == 0 || slots.empty()) return -1;
  const varKey key = keyOf(name);
  const size_t mask = slots.size() - 1;
  for (size_t s = keyHash(key) & mask; slots[s] != 0; s = (s + 1) & mask) {
    const int index = slots[s] - 1;
    if (sameKey(keys[index], key)) return index;
  }
  return -1;
}

// Records variable `index` under `key`, doubling the table when it would
// become more than half full.
void varTable::indexKey(const varKey& key, int index) {
  if (keys.size() * 2 >= slots.size()) {
    slots.assign(slots.empty() ? 64 : slots.size() * 2, 0);
    for (size_t i = 0; i < keys.size(); ++i) placeSlot(keys[i], static_cast<int>(i));
  }
  keys.push_back(key);
  placeSlot(key, index);
}

void varTable::placeSlot(const varKey& key, int index) {
  const size_t mask = slots.size() - 1;
  size_t s = keyHash(key) & mask;
  while (slots[s] != 0) s = (s + 1) & mask;
  slots[s] = index + 1;
}

int varTable::findOrCreate(std::string_view name) {
  int found = find(name);
  if (found >= 0) return found;
  int slot = used;
  if (static_cast<size_t>(slot) >= pages.size() * kVarPageSlots) {
    // Every slot is taken: add a page. The page list grows in steps of 8 so
    // that adding pages rarely reallocates it; the pages themselves never
    // move, so cell addresses stay valid.
    if (pages.size() % 8 == 0) pages.reserve(pages.size() + 8);
    pages.push_back(std::make_unique<varPage>());
  }
  // An empty name takes the first empty slot without filling it, so the
  // next variable created shares that cell.
  if (name.empty() || name[0] == 0) return slot;
  char(&stored)[kVarNameChars] = pages[slot / kVarPageSlots]->names[slot % kVarPageSlots];
  for (size_t i = 0; i < name.size() && i < kVarNameChars; ++i) stored[i] = name[i];
  indexKey(keyOf(name), slot);
  ++used;
  return slot;
}

std::string_view varTable::name(int index) const {
  if (index < 0) return {};
  size_t page = static_cast<size_t>(index) / kVarPageSlots;
  if (page >= pages.size()) return {};
  const char* stored = pages[page]->names[index % kVarPageSlots];
  size_t n = 0;
  while (n < kVarNameChars && stored[n]) ++n;
  return {stored, n};
}

int varTable::count() const { return used; }
