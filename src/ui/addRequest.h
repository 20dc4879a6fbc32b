// What the text typed at the add-effect prompt asks for: an effect name,
// then options, each after a ":" — "b" to add it bypassed, a number for its
// queue position (from 1) — as in "chorus:b:3". A leading "+" asks for a
// new effect file of that name.
#pragma once

#include <string>

struct addRequest {
  std::string name;   // before the first ":" (spaces before it dropped), without a create "+"
  bool bypass = false;
  int position = -1;  // queue index asked for, -1 when none
  bool create = false;
};

addRequest parseAddRequest(const std::string& text);
