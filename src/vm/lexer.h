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

// The parser's fast path, inline: steps over blanks and, when the next token
// is a one-character operator, delivers it as nextToken would, adding 1 to
// `columnCount`. False, with only blanks consumed, for any other token.
struct operatorChars {
  bool is[256] = {};
  constexpr operatorChars() {
    for (char c : {'+', '-', '*', '/', '%', '&', '|', '(', ')', ','}) is[static_cast<unsigned char>(c)] = true;
  }
};
inline constexpr operatorChars kOperatorChars;

inline bool nextOperator(lexer& lx, token& t, int& columnCount) {
  const std::string_view text = lx.text;
  size_t pos = lx.pos;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  lx.pos = pos;
  if (pos >= text.size() || !kOperatorChars.is[static_cast<unsigned char>(text[pos])]) return false;
  t.kind = static_cast<tokenKind>(text[pos]);
  t.length = 1;
  lx.pos = pos + 1;
  columnCount += 1;
  return true;
}
