// The editor's files: loading, saving in place or durably, saving under a
// new name, and the names and messages the file slider and the user see.
#include "editor/editorEdit.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "editor/editorScreen.h"
#include "effects/durableFile.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/updateSliders.h"
#include "ui/uiKey.h"

namespace {

// Only regular files are opened: a FIFO would block the keyboard pass, and
// with it the audio, and a directory reads as nothing.
fileHandle openForEditing(const std::string& path, const std::string* defaultText) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return nullptr;
    return openRegularFile(path);
  }
  // Only a file that does not exist is created: one that exists but cannot
  // be read must not be truncated.
  if (errno != ENOENT || !defaultText) return nullptr;
  {
    fileHandle out(std::fopen(path.c_str(), "w"));
    if (!out) return nullptr;
    std::fwrite(defaultText->data(), 1, defaultText->size(), out.get());
    durableFlush(out.get());
  }
  return openRegularFile(path);
}

// The next piece of a line: up to and including a line feed, or
// kEditorPieceMax bytes. Empty at the end of the file.
std::string readPiece(FILE* f) {
  std::string piece;
  int c;
  while (piece.size() < kEditorPieceMax && (c = getc(f)) != EOF) {
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return piece;
}

std::string cleanPiece(std::string piece) {
  while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
  std::string out;
  out.reserve(piece.size());
  for (char c : piece) {
    if (c == '\t') out.append(4, ' ');
    else out.push_back(c);
  }
  return out;
}

bool isLineEndOnly(const std::string& piece) {
  return piece == "\n" || piece == "\r\n" || piece == "\r";
}

}  // namespace

int editorLoad(effectEditor* ed, const std::string& path, const std::string* defaultText) {
  ed->path = path;
  ed->lines.clear();
  fileHandle file = openForEditing(path, defaultText);
  if (file) {
    // A long line is split into pieces of kEditorPieceMax bytes. When one
    // ends exactly at a piece boundary its line end is read on its own, and
    // must not become an extra empty line.
    bool lastWasFull = false;
    for (std::string piece; !(piece = readPiece(file.get())).empty();) {
      bool full = piece.size() == kEditorPieceMax && piece.back() != '\n';
      if (!(lastWasFull && isLineEndOnly(piece))) ed->lines.push_back(cleanPiece(std::move(piece)));
      lastWasFull = full;
    }
  }
  editorPushUndo(ed);
  ed->savedPos = ed->undoPos;
  return file ? 0 : 1;
}

namespace {

bool writeLines(FILE* f, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) return false;
    if (std::fputc('\n', f) == EOF) return false;
  }
  return true;
}

// Writes the whole text under a temporary name and renames it over the
// file, so a full disk or a crash leaves the old file, never half of one.
// The new file keeps the old one's permissions.
bool saveDurably(const std::string& target, const std::vector<std::string>& lines, bool* tried) {
  durableFile out(target);
  *tried = out.stream() != nullptr;
  if (!*tried) return false;
  durableKeepMode(out.tempPath(), target);
  return writeLines(out.stream(), lines) && out.commit();
}

// When no file can be made beside the target (a directory the user may not
// write to, holding a file that is writable), the file is rewritten in place.
bool saveInPlace(const std::string& target, const std::vector<std::string>& lines) {
  FILE* f = std::fopen(target.c_str(), "w");
  if (!f) return false;
  bool ok = writeLines(f, lines) && durableFlush(f);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int editorSave(effectEditor* ed) {
  struct stat st;
  // Writing to a FIFO would block the keyboard pass; a directory cannot be.
  if (stat(ed->path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return 1;
  const std::string target = durableTarget(ed->path);
  bool tried = false;
  bool ok = saveDurably(target, ed->lines, &tried);
  if (!tried) ok = saveInPlace(target, ed->lines);
  if (!ok) return 1;
  ed->savedPos = ed->undoPos;
  return 0;
}

// Saving under a new name (Ctrl+N): the name prompt, the question whether
// to create or overwrite, and what the effect learns of its new file.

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
  editorDraw(ed, redrawScope::all);
  editorMessage(ed, message);
  editorStatus(ed, cursorMotion::other);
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
  slider.listState = listReadAtNextChange;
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
    editorDraw(ed, redrawScope::all);
    editorMessage(ed, editorWriteError(ed));
    editorStatus(ed, cursorMotion::other);
    return kEditorKeep;
  }
  adoptNewFile(ed);
  editorDraw(ed, redrawScope::all);
  editorMessage(ed, ed->dataFileMode ? "Wrote out new data file." : "Wrote out new effect.");
  editorStatus(ed, cursorMotion::other);
  return kEditorKeep;
}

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

const char* editorWriteError(const effectEditor* ed) {
  return ed->dataFileMode ? "Error writing data file out! File not saved!"
                          : "Error writing effect out! Effect not saved!";
}
