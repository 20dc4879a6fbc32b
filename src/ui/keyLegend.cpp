/*
 * Builds the legend row in colorAttr[1], with each key letter in bold and the rest of its word in
 * plain colour.
 */
#include "ui/keyLegend.h"

screenRow keyLegendRow(const std::array<uiAttr, 8>& colorAttr, int noQuit, int noWriteout) {
  struct entry {
    const char* key;
    const char* rest;
  };
  static const entry always[] = {{"A", "dd "},   {"D", "elete "}, {"M", "ove "}, {"B", "ypass "},
                                 {"L", "oad "},  {"S", "ave "},   {"E", "dit "}, {"0-9", "(trig) "}};
  const uiAttr attr = colorAttr[1];
  screenRow row;
  row.add("KEYS: ", attr);
  auto add = [&](const entry& e) { row.add(e.key, attr | kAttrBold).add(e.rest, attr); };
  for (const entry& e : always) add(e);
  // Writeout and Quit come last and appear only while their lock flags are zero.
  if (!noWriteout) add({"W", "riteout "});
  if (!noQuit) add({"Q", "uit "});
  row.clearAttr = attr;
  return row;
}
