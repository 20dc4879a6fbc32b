// The lexer of rewritten statements: numbers, names, and the single
// characters + - * / % & | ( ) ,
#pragma once

#include <cstddef>
#include <string_view>

struct vmContext;

enum class tokenKind : unsigned char {
  end,        // end of the statement
  number,     // value; also the zero-length token for an unknown character
  variable,   // index: variable index
  reg,        // index: shared register number
  func,       // index: function-table row, params: its parameter count
  plus = '+', minus = '-', times = '*', slash = '/', percent = '%',
  amp = '&', bar = '|', open = '(', close = ')', comma = ',',
};

struct token {
  tokenKind kind = tokenKind::end;
  int index = 0;
  int params = 0;
  double value = 0;
  size_t length = 0;  // characters consumed, which the column count adds up
};

struct lexer {
  std::string_view text;
  size_t pos = 0;
};

// Delivers the next token and adds its length to vm->columnCount. Names are
// classified as register, variable, function row, or a new variable.
token nextToken(vmContext* vm, lexer& lx);

// The number token at the start of `rest`, which starts with a digit or a
// point: what nextToken delivers there, without counting it.
token lexNumber(std::string_view rest);

// Character classes, one table lookup per character instead of chains of
// comparisons: lexing runs over every character of every statement. Shared
// with the parser and the name cache, which read the common tokens inline.
namespace lexerChars {
enum : unsigned char { kDigit = 1, kHex = 2, kAlpha = 4, kUnderscore = 8, kOperator = 16, kBlank = 32 };

struct charClasses {
  unsigned char of[256] = {};

  constexpr charClasses() {
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit | kHex;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kAlpha;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kAlpha;
    for (int c = 'a'; c <= 'f'; ++c) of[c] |= kHex;
    for (int c = 'A'; c <= 'F'; ++c) of[c] |= kHex;
    of[static_cast<unsigned char>('_')] = kUnderscore;
    for (char c : {'+', '-', '*', '/', '%', '&', '|', '(', ')', ','}) of[static_cast<unsigned char>(c)] = kOperator;
    of[static_cast<unsigned char>(' ')] = kBlank;
    of[static_cast<unsigned char>('\t')] = kBlank;
  }
};
inline constexpr charClasses kClasses;

inline bool hasClass(char c, unsigned char classes) { return kClasses.of[static_cast<unsigned char>(c)] & classes; }
}  // namespace lexerChars
