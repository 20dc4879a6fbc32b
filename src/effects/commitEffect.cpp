// The part of loading an effect that runs under the host lock: the message,
// and for a reload the exchange of the running instance's parts. Nothing
// here is compiled, read or freed; strings and lists change places.
#include <cstdio>
#include <utility>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/preparedEffect.h"

namespace {

constexpr sectionIndex kInstallOrder[] = {kSecInit, kSecSlider, kSecBlock, kSecSample, kSecSerialize};

// A reload keeps slider values, and the file lists of file sliders whose
// directory has been read.
void exchangeSliders(effectInstance* fx, effectParse& parse) {
  for (int k = 0; k < 8; k++) {
    sliderParse& sp = parse.sliders[k];
    sliderDef& sd = fx->sliders[k];
    sd.min = sp.min;
    sd.max = sp.max;
    sd.stepRange = sp.hasIncrement ? sp.increment * 100 : sp.max - sp.min;
    sd.description.swap(sp.description);
    if (!sp.isPath) {
      // A slider that stopped being a file slider must not be stepped
      // through a stale file list.
      sd.isFileSlider = 0;
      sd.valueNames.swap(sp.valueNames);
      continue;
    }
    sd.isFileSlider = 1;
    sd.fileDir.swap(sp.pathDir);
    if (sd.listState == listUnread) {
      std::vector<std::string> list(1);
      list[0].swap(sp.defaultFile);
      sd.fileList.swap(list);
      sp.valueNames.swap(list);  // the old list goes with the parse
      sd.currentFile = 0;
      sd.templateText.swap(sp.templateText);
    }
  }
}

void reloadInPlace(effectHost* host, preparedEffect& p) {
  effectInstance* fx = p.target;
  for (sectionIndex s : kInstallOrder) installSection(fx, s, p.sections[s]);
  fx->description.swap(p.description);
  fx->name.swap(p.name);
  exchangeSliders(fx, p.parse);
  fx->fileNames.swap(p.parse.fileNames);
  setEffectFormat(fx, host->srate, host->nch, host->bps);
}

}  // namespace

effectInstance* commitEffect(effectHost* host, preparedEffect& p) {
  if (p.outcome == prepareOutcome::nothing) return nullptr;
  std::snprintf(host->statusText, sizeof host->statusText, "%s", p.message.c_str());
  if (p.outcome == prepareOutcome::notFound) return nullptr;
  if (p.fresh) return std::exchange(p.fresh, nullptr);
  if (!p.target) return nullptr;
  reloadInPlace(host, p);
  // Committed once: a second commit must not exchange the parts back.
  effectInstance* fx = std::exchange(p.target, nullptr);
  p.outcome = prepareOutcome::nothing;
  return fx;
}
