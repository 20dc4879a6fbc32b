/*
 * Builds the first rows of an effect's block in the effect area and chooses the block's colour.
 * effectTitleRow gets its colour from effectBlockAttr. It asks hasAnySlider, which is built on
 * sliderExists, whether the title itself should carry the selection highlight. Both the title and
 * the code-error row fit into the columns left of the slider column, minus one.
 */
#include "ui/effectTitleRows.h"

#include <algorithm>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "ui/cpuLoadText.h"
#include "ui/uiState.h"

namespace {

// Keeps at most room characters; a negative room is raised to 0 before the cast to size_t, so the
// result is empty rather than a huge size.
std::string cut(std::string text, int room) {
  text.resize(std::min(text.size(), static_cast<size_t>(std::max(room, 0))));
  return text;
}

bool hasAnySlider(const effectInstance& fx) {
  for (int k = 0; k < 8; k++)
    if (sliderExists(fx, k)) return true;
  return false;
}

}  // namespace

// A slider counts only when k lies in 0..7 and its description is non-empty, so an index such as
// -1 gives false without reading the array.
bool sliderExists(const effectInstance& fx, int k) {
  return k >= 0 && k < 8 && !fx.sliders[k].description.empty();
}

uiAttr effectBlockAttr(const effectHost* host, int index, bool moving) {
  const effectInstance* fx = queueAt(host, index);
  // The moving check comes first, so an effect being moved shows colorAttr[2] even while it or the
  // whole queue is bypassed.
  if (moving && index == host->selectedEffect) return host->ui->colorAttr[2];
  if ((fx && fx->bypassed) || host->bypassAll) return kAttrPlain;
  // Even indexes take entry 3 and odd ones entry 4; index 0 gives 3, index 1 gives 4, index 2
  // gives 3 again.
  return host->ui->colorAttr[index % 2 == 0 ? 3 : 4];
}

screenRow effectTitleRow(const effectHost* host, int index, int cols, bool moving) {
  screenRow row;
  const effectInstance* fx = queueAt(host, index);
  if (!fx) return row;
  // Positions are shown from 1; index 1, bypassed, with description "Echo" gives "2. BYPASSING:
  // Echo".
  std::string text = std::to_string(index + 1) + ". " + (fx->bypassed ? "BYPASSING: " : "") + fx->description;
  // The effect's name is added only while sliderColumn is below 3, the narrow setting that Tab
  // switches to.
  if (host->ui->sliderColumn < 3) text += " [" + fx->name + "]";
  // The effect's processor load, when it shows, at the right end.
  text = rowWithRightText(text, effectLoadText(fx), cols - host->ui->sliderColumn - 1);
  // With no slider to select, the title shows the selection itself in colorAttr[5]; a moving or
  // non-selected title keeps the bold block colour.
  if (index == host->selectedEffect && !moving && !hasAnySlider(*fx)) {
    row.add(text, host->ui->colorAttr[5]);
    row.clearAttr = host->ui->colorAttr[5];
  } else {
    const uiAttr b = effectBlockAttr(host, index, moving);
    row.add(text, b | kAttrBold);
    row.clearAttr = b;
  }
  return row;
}

bool hasCodeError(const effectInstance& fx) {
  // Any non-zero flag in sectionError counts as a failed section.
  return std::any_of(std::begin(fx.sectionError), std::end(fx.sectionError), [](uint8_t f) { return f != 0; });
}

screenRow codeErrorRow(const effectHost* host, const effectInstance& fx, int cols) {
  struct named {
    sectionIndex section;
    const char* name;
  };
  // The message lists sections in this fixed order, only those flagged, joined by commas; failures
  // in init and sample give "ERROR IN CODE: init,sample".
  static const named order[] = {
      {kSecInit, "init"}, {kSecSlider, "slider"}, {kSecBlock, "onblock"}, {kSecSample, "sample"},
      {kSecSerialize, "serialize"}};
  std::string text = "ERROR IN CODE: ";
  bool first = true;
  for (const named& n : order) {
    if (!fx.sectionError[n.section]) continue;
    if (!first) text += ",";
    text += n.name;
    first = false;
  }
  screenRow row;
  // Cut to the same width as the title row: the columns left of the slider column, minus one.
  row.add(cut(text, cols - host->ui->sliderColumn - 1), host->ui->colorAttr[2]);
  row.clearAttr = host->ui->colorAttr[2];
  return row;
}
