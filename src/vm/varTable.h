// The named variables of one vmContext. Variables live in pages of 64 that
// are never moved or freed before the context dies, so the address of a
// variable's cell can be baked into compiled code.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

constexpr int kVarPageSlots = 64;
constexpr int kVarNameChars = 16;  // significant characters of a name

// One page: 64 names of 16 bytes (a name of exactly 16 characters has no
// terminator; an all-zero name marks an empty slot) and 64 cells.
struct varPage {
  char names[kVarPageSlots][kVarNameChars] = {};
  double cells[kVarPageSlots] = {};
};

// A name folded to lower case and cut to 16 characters, zero-padded: the
// key under which a variable is looked up.
using varKey = std::array<char, kVarNameChars>;

struct varTable {
  std::vector<std::unique_ptr<varPage>> pages;
  // Index of every stored name, so that lexing a long section does not walk
  // the pages for every name it meets. The pages stay the record: keys[i] is
  // variable i's key, and slots is an open-addressed table (a power of two
  // long, at most half full) of variable index + 1, 0 marking a free slot.
  std::vector<varKey> keys;
  std::vector<int> slots;
  int used = 0;  // slots taken; they fill in order

  // Index of the variable whose name matches in its first 16 characters,
  // ignoring case, or -1. Slots fill in order, so the first empty one ends
  // the search.
  int find(std::string_view name) const;
  // As find, creating the variable in the first empty slot when missing.
  int findOrCreate(std::string_view name);
  // nullptr for a bad index. Inline: code generation asks for a cell at
  // every variable it meets.
  double* cell(int index) {
    if (index < 0) return nullptr;
    size_t page = static_cast<size_t>(index) / kVarPageSlots;
    if (page >= pages.size()) return nullptr;
    return &pages[page]->cells[index % kVarPageSlots];
  }
  std::string_view name(int index) const; // the stored name, at most 16 chars
  int count() const;                      // variables created so far

 private:
  void indexKey(const varKey& key, int index);
  void placeSlot(const varKey& key, int index);
};
