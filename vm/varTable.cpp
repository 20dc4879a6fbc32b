// Variable pages: find, create and reach a variable's cell by index.
#include "vm/varTable.h"

#include <cctype>

namespace {

unsigned char lower(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

// A stored name against a looked-up one, both cut to 16 characters.
bool sameName(const char (&stored)[kVarNameChars], std::string_view name) {
  size_t n = name.size() < kVarNameChars ? name.size() : kVarNameChars;
  for (size_t i = 0; i < n; ++i)
    if (lower(stored[i]) != lower(name[i])) return false;
  return n == kVarNameChars || stored[n] == 0;
}

bool emptySlot(const char (&stored)[kVarNameChars]) {
  // Names are written whole, so a zero first byte means an untouched slot.
  return stored[0] == 0;
}

}  // namespace

int varTable::find(std::string_view name) const {
  int index = 0;
  for (const auto& page : pages) {
    for (int slot = 0; slot < kVarPageSlots; ++slot, ++index) {
      if (emptySlot(page->names[slot])) return -1;
      if (sameName(page->names[slot], name)) return index;
    }
  }
  return -1;
}

int varTable::findOrCreate(std::string_view name) {
  int index = 0;
  for (auto& page : pages) {
    for (int slot = 0; slot < kVarPageSlots; ++slot, ++index) {
      char(&stored)[kVarNameChars] = page->names[slot];
      if (emptySlot(stored)) {
        for (size_t i = 0; i < name.size() && i < kVarNameChars; ++i) stored[i] = name[i];
        return index;
      }
      if (sameName(stored, name)) return index;
    }
  }
  // Every slot is taken: add a page and use its first slot. The page list
  // grows in steps of 8 so that adding pages rarely reallocates it.
  if (pages.size() % 8 == 0) pages.reserve(pages.size() + 8);
  pages.push_back(std::make_unique<varPage>());
  char(&stored)[kVarNameChars] = pages.back()->names[0];
  for (size_t i = 0; i < name.size() && i < kVarNameChars; ++i) stored[i] = name[i];
  return index;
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

int varTable::count() const {
  int n = 0;
  for (const auto& page : pages) {
    for (int slot = 0; slot < kVarPageSlots; ++slot, ++n)
      if (emptySlot(page->names[slot])) return n;
  }
  return n;
}
