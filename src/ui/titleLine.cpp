/*
 * Formats the title and status texts into fixed buffers with snprintf, appending each later part
 * only while the earlier text fit.
 */
#include "ui/titleLine.h"

#include <cstdio>
#include <cstring>

#include "app/commandLine.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"

void setTitleLine(effectHost* host, const std::string& description, const std::string& bufferText) {
  char* t = host->titleText;
  const size_t size = sizeof host->titleText;
  int n = std::snprintf(t, size, "Quarvelle v%s%s%s", quarvelleVersion(), description.empty() ? "" : " : ",
                        description.c_str());
  if (n < 0) n = 0;
  // A title that already filled the buffer gets no format part, since t + n would lie past its
  // end.
  if (static_cast<size_t>(n) >= size) return;
  // Bit 0 of bps marks floating point and the rest is the bit depth: 33 reads "(f)32bps".
  std::snprintf(t + n, size - n, " : %dHz %dch %s%dbps%s%s", host->srate, host->nch, (host->bps & 1) ? "(f)" : "",
                host->bps & ~1, bufferText.empty() ? "" : " : ", bufferText.c_str());
}

std::string statusLineText(const effectHost* host) {
  const int n = queueLength(host);
  int bypassed = 0;
  for (const effectInstance* fx : host->queue) bypassed += fx->bypassed ? 1 : 0;
  char text[768];
  char active[16] = "";
  // The count of active effects is shown only when some are bypassed: 3 effects with 1 bypassed
  // read "2/3 effects active".
  if (bypassed > 0) std::snprintf(active, sizeof active, "%d/", n - bypassed);
  int len = std::snprintf(text, sizeof text, "%s%s%d effect%s active, preset bank %c",
                          host->bypassAll ? "BYPASS ALL (Shift+B to toggle) - " : "", active, n, n == 1 ? "" : "s",
                          'A' + host->currentBank);
  // Each append first checks that len still lies inside text, because snprintf returns the length
  // it would have written, which can exceed the buffer.
  if (host->lastPresetBank >= 0 && len > 0 && static_cast<size_t>(len) < sizeof text) {
    len += std::snprintf(text + len, sizeof text - len, ", last preset %c%d", 'A' + host->lastPresetBank,
                         host->lastPresetSlot);
    if (host->lastPresetDesc[0] && static_cast<size_t>(len) < sizeof text)
      std::snprintf(text + len, sizeof text - len, " '%s'", host->lastPresetDesc);
  }
  return text;
}
