/*
 * Builds one slider line as a screenRow: the name part, shortened to leave room, then the value
 * text cut to what remains.
 */
#include "ui/sliderLine.h"

#include <algorithm>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "ui/sliderValueText.h"
#include "ui/uiState.h"

sliderLine sliderLineRow(const effectHost* host, const effectInstance& fx, int k, int cols, uiAttr lineAttr,
                         uiAttr valueAttr) {
  const sliderDef& s = fx.sliders[k];
  std::string name = "    " + s.description + ": ";
  // A knob 1..9 replaces three of the four leading blanks: "    Gain: " becomes " <3>Gain: ".
  if (s.knob >= 1 && s.knob <= 9) name.replace(1, 3, {'<', static_cast<char>('0' + s.knob), '>'});
  const int w = cols - host->ui->sliderColumn;
  if (static_cast<int>(name.size()) > w - 7) name = name.substr(0, static_cast<size_t>(std::max(w - 7, 0))) + ": ";
  sliderLine line;
  line.nameLength = static_cast<int>(name.size());
  line.row.add(name.substr(0, static_cast<size_t>(std::max(w - 1, 0))), lineAttr);
  // One column stays free: with cols 80, sliderColumn 20 and a 12-character name, the value gets
  // 80 - 12 - 20 - 1 = 47 characters.
  const int room = cols - line.nameLength - host->ui->sliderColumn - 1;
  if (room > 0) line.row.add(formatSliderValue(&fx, k).substr(0, static_cast<size_t>(room)), valueAttr);
  line.row.clearAttr = lineAttr;
  return line;
}
