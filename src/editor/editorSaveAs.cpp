// Saving under a new name (Ctrl+N): the name prompt, the question whether
// to create or overwrite, and what the effect learns of its new file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "editor/editorKeys.h"
#include "editor/editorScreen.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "ui/uiKey.h"

namespace {

constexpr size_t kNameMax = 255;
constexpr size_t kEffectNameMax = 511;

size_t lastSeparator(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

bool endsWithTxt(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".txt") == 0;
}

// The name the prompt proposes: the file's own name, without ".txt" for a
// data file.
std::string proposedName(const effectEditor* ed) {
  std::string name = ed->path.substr(lastSeparator(ed->path)).substr(0, kNameMax);
  if (ed->dataFileMode && name.size() > 4 && endsWithTxt(name)) name.resize(name.size() - 4);
  return name;
}

void backToEditing(effectEditor* ed, const char* message) {
  ed->promptState = editorPrompt::editing;
  editorDraw(ed, -1);
  editorMessage(ed, message);
  editorStatus(ed, 0);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void askCreateOrOverwrite(effectEditor* ed) {
  std::string name = ed->nameBuffer;
  if (ed->dataFileMode && (name.size() < 4 || (!endsWithTxt(name) && name.size() <= 250))) name += ".txt";
  ed->newPath = ed->path.substr(0, lastSeparator(ed->path)) + name;
  ed->promptState = exists(ed->newPath) ? editorPrompt::confirmOverwrite : editorPrompt::confirmCreate;
  editorDrawPrompt(ed);
}

// What the edited effect learns of its new file: an effect takes the new
// name, to be found under it again (and saved in presets); for a data file
// the slider reads its directory again and selects the new file.
void adoptNewFile(effectEditor* ed) {
  effectHost* host = ed->host;
  effectInstance* fx = ed->effect;
  if (!fx || !host) return;
  if (!ed->dataFileMode) {
    const size_t skip = host->effectsDir.size() + 1;
    fx->name = ed->newPath.size() > skip ? ed->newPath.substr(skip, kEffectNameMax) : std::string();
    return;
  }
  const int k = fx->selectedSlider;
  if (k < 0 || k > 7 || !fx->sliders[k].isFileSlider) return;
  sliderDef& slider = fx->sliders[k];
  slider.listState = 1;
  slider.pendingSelection = editorDataFileName(ed, ed->newPath);
  slider.hasPendingSelection = true;
  applySliderChange(fx, 1 << k);
  slider.pendingSelection.clear();
  slider.hasPendingSelection = false;
}

}  // namespace

void editorOpenSaveAs(effectEditor* ed) {
  editorMessage(ed, "");
  ed->nameBuffer = proposedName(ed);
  ed->promptState = editorPrompt::saveAsName;
  editorDrawPrompt(ed);
}

int editorSaveAsKey(effectEditor* ed, int key) {
  if (key == keyEsc) {
    backToEditing(ed, "Save as new file cancelled.");
    return kEditorKeep;
  }
  if (key == '\r' || key == '\n') {
    const std::string current = ed->path.substr(lastSeparator(ed->path));
    if (ed->nameBuffer.empty() || strcasecmp(ed->nameBuffer.c_str(), current.c_str()) == 0)
      backToEditing(ed, "Save as new file cancelled.");
    else
      askCreateOrOverwrite(ed);
    return kEditorKeep;
  }
  if (key == keyBackspace || key == 8) {
    if (!ed->nameBuffer.empty()) ed->nameBuffer.pop_back();
  } else if (isPrintableKey(key)) {
    if (ed->nameBuffer.size() < kNameMax) ed->nameBuffer.push_back(static_cast<char>(key));
  } else {
    return kEditorKeep;
  }
  editorDrawPrompt(ed);
  return kEditorKeep;
}

int editorConfirmKey(effectEditor* ed, int key) {
  if (!isPrintableKey(key)) return kEditorKeep;
  const bool overwrite = ed->promptState == editorPrompt::confirmOverwrite;
  const bool yes = overwrite ? key == 'y' || key == 'Y' : key != 'n' && key != 'N';
  if (!yes) {
    backToEditing(ed, "Cancelled save as new effect.");
    return kEditorKeep;
  }
  ed->promptState = editorPrompt::editing;
  const std::string oldPath = ed->path;
  ed->path = ed->newPath;
  if (editorSave(ed) != 0) {
    ed->path = oldPath;
    editorDraw(ed, -1);
    editorMessage(ed, editorWriteError(ed));
    editorStatus(ed, 0);
    return kEditorKeep;
  }
  adoptNewFile(ed);
  editorDraw(ed, -1);
  editorMessage(ed, ed->dataFileMode ? "Wrote out new data file." : "Wrote out new effect.");
  editorStatus(ed, 0);
  return kEditorKeep;
}
