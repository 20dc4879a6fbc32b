#include "ui/statusLine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "effects/effectHost.h"
#include "ui/cpuLoadText.h"
#include "ui/titleLine.h"
#include "ui/uiState.h"

screenRow statusLineRow(const effectHost* host, int cols) {
  const uiAttr attr = host->ui->colorAttr[6];
  screenRow row;
  // The queue's processor load sits at the right end, left of the overrun
  // and underrun counters when they are shown (those are drawn apart, as
  // they change, over the end of this row).
  const xrunCounts counts = readXrunCounts(host);
  std::string right = queueLoadText(host);
  int width = cols - 1;
  if (counts.any()) {
    const std::string counters = xrunCounterText(counts.overruns, counts.underruns);
    right = right.empty() ? std::string(counters.size(), ' ') : right + " " + std::string(counters.size(), ' ');
    width = cols;
  }
  row.add(rowWithRightText(statusLineText(host), right, std::max(width, 0)), attr);
  row.clearAttr = attr;
  return row;
}

xrunCounts readXrunCounts(const effectHost* host) {
  auto load = [](const unsigned int& counter) {
    return std::atomic_ref<unsigned int>(const_cast<unsigned int&>(counter)).load(std::memory_order_relaxed);
  };
  return {load(host->overrunCount), load(host->underrunCount)};
}

std::string xrunCounterText(unsigned overruns, unsigned underruns) {
  char text[48];
  std::snprintf(text, sizeof text, ":%uo:%uu:", overruns, underruns);
  return text;
}
