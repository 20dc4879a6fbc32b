// Names in effect code are matched ignoring case in the ASCII sense only,
// whatever the locale, so an effect means the same thing on every machine.
// Folding is by table, being most of the work of a name lookup.
#pragma once

struct asciiFoldTable {
  char of[256] = {};
  constexpr asciiFoldTable() {
    for (int c = 0; c < 256; ++c) of[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
};

inline constexpr asciiFoldTable kAsciiFold;

inline char foldAscii(char c) { return kAsciiFold.of[static_cast<unsigned char>(c)]; }
