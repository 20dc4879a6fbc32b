#include "ui/statusLine.h"

#include <algorithm>
#include <cstdio>

#include "app/effectHost.h"
#include "ui/titleLine.h"

screenRow statusLineRow(const effectHost* host, int cols) {
  const uiAttr attr = host->colorAttr[6];
  screenRow row;
  row.add(statusLineText(host).substr(0, static_cast<size_t>(std::max(cols - 1, 0))), attr);
  row.clearAttr = attr;
  return row;
}

std::string xrunCounterText(unsigned overruns, unsigned underruns) {
  char text[48];
  std::snprintf(text, sizeof text, ":%uo:%uu:", overruns, underruns);
  return text;
}
