// The lexer's answers for short names during one compile. See vm/nameCache.h.
#include "vm/nameCache.h"

#include <cstring>


void nameCache::open() {
  if (!slots_) slots_ = std::make_unique<entry[]>(size_t{1} << kSlotBits);
  if (++generation_ == 0) {
    // Wrapped around: stale entries could pass for current ones.
    for (size_t i = 0; i < (size_t{1} << kSlotBits); ++i) slots_[i].generation = 0;
    generation_ = 1;
  }
  open_ = true;
}

nameCache::key nameCache::keyOf(std::string_view name, size_t room) {
  key k{};
  const size_t n = name.size();
  if (room >= 16) {
    // One unaligned load of 16 bytes, the characters past the name masked off.
    std::memcpy(k.word, name.data(), 16);
    if (n < 8) {
      k.word[0] &= (uint64_t{1} << (8 * n)) - 1;
      k.word[1] = 0;
    } else {
      k.word[1] &= n == 8 ? 0 : (uint64_t{1} << (8 * (n - 8))) - 1;
    }
    return k;
  }
  std::memcpy(k.word, name.data(), n);
  return k;
}

size_t nameCache::slotOf(const key& k) {
  const uint64_t h = (k.word[0] ^ (k.word[1] * 0xD6E8FEB86659FD93ull)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> (64 - kSlotBits));
}

const token* nameCache::find(const key& k) const {
  const entry& e = slots_[slotOf(k)];
  if (e.generation != generation_ || e.k.word[0] != k.word[0] || e.k.word[1] != k.word[1]) return nullptr;
  return &e.t;
}

void nameCache::add(const key& k, const token& t) {
  entry& e = slots_[slotOf(k)];
  e.k = k;
  e.generation = generation_;
  e.t = t;
}
