// One row of a screen as text and attributes. Screens compose their rows
// with pure functions returning these, so a row's content can be checked
// without a terminal, and draw them with drawScreenRow.
#pragma once

#include <string>
#include <vector>

#include "ui/uiAttr.h"

class terminalScreen;

struct screenSpan {
  std::string text;
  uiAttr attr = kAttrPlain;
};

struct screenRow {
  std::vector<screenSpan> spans;
  bool clearRest = true;           // blank the row after the last span
  uiAttr clearAttr = kAttrPlain;   // background of that blank

  screenRow& add(std::string text, uiAttr attr) {
    spans.push_back({std::move(text), attr});
    return *this;
  }
  // All the text of the row, without attributes.
  std::string text() const;
  int length() const;
};

// Writes the spans one after the other from (row, col), then clears the
// rest of the row when the row asks for it.
void drawScreenRow(terminalScreen& screen, int row, int col, const screenRow& r);
