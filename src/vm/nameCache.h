// What the lexer made of each short name during one compile. A section
// names the same few variables and functions over and over; a name seen
// before is answered from here instead of by the register check, the
// variable lookup and the function-table lookup in turn.
//
// Only one compile's answers are kept: between compiles the host may
// create variables (which shadow functions) or replace run-time rows.
// Within a compile an answer cannot change: a name found as a register,
// variable or function stays one, and a name made into a new variable is
// found as that variable from then on. That holds for names of up to 15
// characters; a longer one could start to match a new variable that shares
// its first 16 characters, so it is never cached.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vm/lexer.h"

class nameCache {
 public:
  static constexpr size_t kLongestName = 15;

  // Starts a compile: answers of earlier ones are forgotten.
  void open();
  void close() { open_ = false; }

  // A name packed into two words, zero-padded: the key of an answer. The
  // name is at most kLongestName characters, none of them NUL; `room`
  // characters from its start may be read.
  struct key {
    uint64_t word[2];
  };
  static key keyOf(std::string_view name, size_t room) {
    key k{};
    const size_t n = name.size();
    if (room < 16) {
      std::memcpy(k.word, name.data(), n);
      return k;
    }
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

  // Whether an answer for the name may be kept: in a compile, and short
  // enough (see the top of this file).
  bool keeps(std::string_view name) const { return open_ && name.size() <= kLongestName; }
  // This compile's answer for the name at the start of `s` (which starts
  // with a letter or an underscore), or nullptr; `room` characters from `s`
  // may be read. When answered, *length is the name's length. The scan for
  // the name's end and the making of its key are one step here: the parser
  // meets a name in most of its tokens.
  [[gnu::always_inline]] const token* knownName(const char* s, size_t room, size_t* length) const {
#if defined(__SSE2__)
    if (room >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
      const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                           _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
      const __m128i digit =
          _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
      const __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
      const __m128i inName = _mm_or_si128(_mm_or_si128(letter, digit), under);
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(inName));
      const size_t n = static_cast<size_t>(__builtin_ctz(~mask));  // 16 when all are
      if (!open_ || n > kLongestName) return nullptr;
      *length = n;
      return find(keyOf(std::string_view(s, n), room));
    }
#endif
    using namespace lexerChars;
    size_t n = 1;
    while (n < room && hasClass(s[n], kAlpha | kUnderscore | kDigit)) ++n;
    const std::string_view name(s, n);
    if (!keeps(name)) return nullptr;
    *length = n;
    return find(keyOf(name, room));
  }

  // The answer recorded for `k` in this compile, or nullptr.
  const token* find(const key& k) const {
    const entry& e = slots_[slotOf(k)];
    if (e.generation != generation_ || e.k.word[0] != k.word[0] || e.k.word[1] != k.word[1]) return nullptr;
    return &e.t;
  }
  void add(const key& k, const token& t);

 private:
  // Direct-mapped: a name whose slot another name took is simply looked up
  // again, so the table never grows and never needs clearing; the
  // generation tells this compile's entries from stale ones.
  struct entry {
    key k{};
    uint32_t generation = 0;
    token t;
  };
  static constexpr int kSlotBits = 10;
  static size_t slotOf(const key& k) {
    const uint64_t h = (k.word[0] ^ (k.word[1] * 0xD6E8FEB86659FD93ull)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> (64 - kSlotBits));
  }
  std::unique_ptr<entry[]> slots_;
  uint32_t generation_ = 0;
  bool open_ = false;
};

// Opens a context's name cache for the length of one compile.
class nameCacheScope {
 public:
  explicit nameCacheScope(nameCache& cache) : cache_(cache) { cache_.open(); }
  ~nameCacheScope() { cache_.close(); }
  nameCacheScope(const nameCacheScope&) = delete;
  nameCacheScope& operator=(const nameCacheScope&) = delete;

 private:
  nameCache& cache_;
};
