/*
 * Reads a row's text and width by joining or summing its spans, and draws the spans one after
 * another, each where the last ended.
 */
#include "ui/screenRow.h"

#include "ui/terminalScreen.h"

std::string screenRow::text() const {
  std::string all;
  for (const screenSpan& s : spans) all += s.text;
  return all;
}

int screenRow::length() const {
  int n = 0;
  for (const screenSpan& s : spans) n += static_cast<int>(s.text.size());
  return n;
}

void drawScreenRow(terminalScreen& screen, int row, int col, const screenRow& r) {
  for (const screenSpan& s : r.spans) {
    screen.put(row, col, s.text, s.attr);
    col += static_cast<int>(s.text.size());
  }
  // Skipped when the spans already reach the right edge, leaving nothing to blank.
  if (r.clearRest && col < screen.cols()) screen.clearToEol(row, col, r.clearAttr);
}
