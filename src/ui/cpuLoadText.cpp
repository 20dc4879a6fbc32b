/*
 * Turns processor-load shares into the "CPU n%" texts of the main screen, and places such a text
 * at the right end of a row. cpuLoadText does the rounding and capping. The effect and queue
 * variants pick the share and give "" for a null pointer. loadTextsSignature joins all the texts,
 * so a change in any shown figure changes the string.
 */
#include "ui/cpuLoadText.h"

#include <cmath>
#include <cstdio>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"

std::string cpuLoadText(double share) {
  // NaN compares false and is not shown either.
  if (!(share >= 0.01)) return {};
  // Rounds half up: a share of 0.125 gives 12.5 + 0.5, floored to 13.
  const double percent = std::floor(share * 100 + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "CPU %.0f%%", percent < 99999 ? percent : 99999);
  return text;
}

std::string effectLoadText(const effectInstance* fx) { return fx ? cpuLoadText(fx->cpuLoad) : std::string(); }

std::string queueLoadText(const effectHost* host) { return host ? cpuLoadText(host->cpuLoad) : std::string(); }

std::string loadTextsSignature(const effectHost* host) {
  std::string texts = queueLoadText(host);
  for (const effectInstance* fx : host->queue) texts += "|" + effectLoadText(fx);
  return texts;
}

std::string rowWithRightText(std::string_view left, std::string_view right, int width) {
  if (width <= 0) return {};
  const size_t w = static_cast<size_t>(width);
  // Example: width 10, right "CPU 5%" (6 characters), left "abcdef": room is 3, so the row is
  // "abc", one space, then "CPU 5%".
  if (right.empty() || right.size() + 1 >= w) return std::string(left.substr(0, w));
  const size_t room = w - right.size() - 1;
  std::string row(left.substr(0, room));
  row.append(w - right.size() - row.size(), ' ');
  row.append(right);
  return row;
}
