#include "editor/editorKeys.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"

// The path below dataDir, its "/" and the slider's folder; a file elsewhere
// is named by its last element.
std::string editorDataFileName(const effectEditor* ed, const std::string& path) {
  const effectInstance* fx = ed->effect;
  std::string prefix = ed->host->dataDir + "/";
  if (fx && fx->selectedSlider >= 0 && fx->selectedSlider < 8) prefix += fx->sliders[fx->selectedSlider].fileDir;
  if (path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
