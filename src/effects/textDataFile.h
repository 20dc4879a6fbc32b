// Text data files: numbers, left-to-right expressions and named constants,
// separated by commas and line breaks, with ';' and '#' comments.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A named number defined in a text data file ("NAME=expression").
struct symbolConstant {
  double value = 0;
  std::string name;
};

constexpr int kTextTokenMax = 1023;

// Reads one token (at most kTextTokenMax characters) into token, NUL
// terminated; returns its length, 0 only at the end of the file.
int textReadToken(FILE* file, char* token);

// Evaluates an expression strictly from left to right. False when no operand
// could be read at its start.
bool textEvaluate(std::string_view text, const std::vector<symbolConstant>& symbols, double* out);

// The next value of the file: definitions are applied and skipped, tokens
// that are not expressions are skipped. False at the end of the file.
bool textReadValue(FILE* file, std::vector<symbolConstant>& symbols, double* out);
