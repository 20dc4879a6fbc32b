// Variable pages: find, create and reach a variable's cell by index.
#include "vm/varTable.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Matching ignores case in the ASCII sense only, whatever the locale.
varKey keyOf(std::string_view name) {
  varKey key{};
  for (size_t i = 0; i < name.size() && i < kVarNameChars; ++i) key[i] = lower(name[i]);
  return key;
}

}  // namespace

size_t varKeyHash::operator()(const varKey& k) const {
  // FNV-1a over the 16 bytes.
  uint64_t h = 1469598103934665603ull;
  for (char c : k) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<size_t>(h);
}

int varTable::find(std::string_view name) const {
  // An empty name matches nothing: the first empty slot ends the search.
  if (name.empty() || name[0] == 0) return -1;
  auto it = index.find(keyOf(name));
  return it == index.end() ? -1 : it->second;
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
  index.emplace(keyOf(name), slot);
  ++used;
  return slot;
}

double* varTable::cell(int index) {
  if (index < 0) return nullptr;
  size_t page = static_cast<size_t>(index) / kVarPageSlots;
  if (page >= pages.size()) return nullptr;
  return &pages[page]->cells[index % kVarPageSlots];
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
