// The file built-ins of effect code: file_open, file_close, file_rewind,
// file_var, file_mem, file_riff, file_text and file_avail. Effect code never
// fails at run time: a bad handle, a closed slot or a short file makes these
// do nothing or report 0.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/fileSlot.h"
#include "vm/builtins.h"
#include "vm/toInt32.h"
#include "vm/vm.h"

namespace {

constexpr int kFirstOpenSlot = 1;
constexpr int kLastSlot = 12;

// The slot of a handle in first..12 that is open, or nullptr.
fileSlot* openSlot(effectInstance* fx, const double* handle, int first) {
  int h = toInt32(*handle);
  if (h < first || h > kLastSlot) return nullptr;
  fileSlot* slot = &fx->files[h];
  return slot->file ? slot : nullptr;
}

// The file a file_open argument names below the data directory: the
// current file of a file slider whose cell was passed, or a "filename:"
// entry by index. False when there is none.
bool dataFileOf(effectInstance* fx, const double* x, std::string* path) {
  for (const sliderDef& s : fx->sliders) {
    if (s.variable != x) continue;
    if (!s.isFileSlider || s.currentFile < 0 || s.currentFile >= static_cast<int>(s.fileList.size()))
      return false;
    *path += s.fileDir + s.fileList[s.currentFile];
    return true;
  }
  int i = toInt32(*x);
  if (i < 0 || i >= static_cast<int>(fx->fileNames.size())) return false;
  *path += fx->fileNames[i];
  return true;
}

// Moves one item between the slot and a memory cell; false ends the
// transfer. A text value that ends the file is not stored: only values
// followed by a line break or a comma count as complete here.
bool transferItem(fileSlot* slot, double* cell) {
  if (slot->slotKind == kSlotWrite) return fileSlotWriteValue(slot, *cell);
  double value;
  if (!fileSlotReadValue(slot, &value)) return false;
  if (slot->slotKind == kSlotText && fileSlotAtEnd(slot)) return false;
  *cell = value;
  return true;
}

// A file that is not what its name says is read as raw floats, which is
// rarely what the effect wants: the player is told, the way a stopped
// effect is, through the status line that the interface shows and a render
// prints. snprintf into the host's line allocates nothing, so this may run
// in a pending @slider on the audio thread.
void reportOpenProblem(effectInstance* fx, const fileSlot& slot, const std::string& path) {
  if (!slot.openProblem) return;
  const char* name = path.c_str() + fx->host->dataDir.size() + 1;
  std::snprintf(fx->host->statusText, sizeof fx->host->statusText, "Data file %s: %s; read as raw floats", name,
                slot.openProblem);
  fx->host->redrawPending = 1;
}

// A FIFO or a device picked on a file slider is refused without waiting
// on it; the player is told which file it was (stat never blocks).
void reportSpecialFile(effectInstance* fx, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
  const char* name = path.c_str() + fx->host->dataDir.size() + 1;
  std::snprintf(fx->host->statusText, sizeof fx->host->statusText, "Data file %s: not a regular file", name);
  fx->host->redrawPending = 1;
}

}  // namespace

double fileOpenBuiltin(effectInstance* fx, double* a) {
  if (!fx->host) return -1;
  std::string path = fx->host->dataDir + "/";
  if (!dataFileOf(fx, a, &path)) return -1;
  for (int h = kFirstOpenSlot; h <= kLastSlot; ++h) {
    if (fx->files[h].file) continue;
    if (!fileSlotOpen(&fx->files[h], path.c_str(), kOpenDetect)) {
      reportSpecialFile(fx, path);
      return -1;
    }
    reportOpenProblem(fx, fx->files[h], path);
    return h;
  }
  return -1;
}

double fileCloseBuiltin(effectInstance* fx, double* a) {
  int h = toInt32(*a);
  if (h < kFirstOpenSlot || h > kLastSlot) return -1;
  fileSlotClose(&fx->files[h]);
  *a = -1;
  return 0;
}

double* fileRewindBuiltin(effectInstance* fx, double* a) {
  int h = toInt32(*a);
  if (h >= kFirstOpenSlot && h <= kLastSlot) fileSlotRewind(&fx->files[h]);
  return a;
}

double* fileVarBuiltin(effectInstance* fx, double* a, double* b) {
  fileSlot* slot = openSlot(fx, a, 0);
  if (!slot) return b;
  if (slot->slotKind == kSlotWrite)
    fileSlotWriteValue(slot, *b);
  else
    fileSlotReadValue(slot, b);
  return b;
}

double fileMemBuiltin(effectInstance* fx, double* a, double* b, double* c) {
  fileSlot* slot = openSlot(fx, a, 0);
  if (!slot || !fx->vm) return 0;
  int64_t o = toInt32(*b + 0.0001);
  int64_t n = toInt32(*c + 0.0001);
  if (o < 0) {
    n += o;
    o = 0;
  }
  if (o >= kMemSlots) return 0;
  n = std::min(n, kMemSlots - o);
  memoryRecord* memory = &vmMemoryOf(fx->vm)->mem;
  int count = 0;
  while (n > 0) {
    double* cells = memSlot(memory, static_cast<int>(o));
    if (!cells) break;
    // The rest of this memory page is contiguous.
    int64_t m = std::min<int64_t>(n, kMemPageCells - o % kMemPageCells);
    for (int64_t i = 0; i < m; ++i) {
      if (!transferItem(slot, cells + i)) return count;
      ++count;
    }
    o += m;
    n -= m;
  }
  return count;
}

double* fileRiffBuiltin(effectInstance* fx, double* a, double* b, double* c) {
  int h = toInt32(*a);
  const fileSlot* slot = h >= kFirstOpenSlot && h <= kLastSlot ? &fx->files[h] : nullptr;
  if (slot && (slot->bits != 0 || slot->slotKind == kSlotOgg)) {
    *b = slot->channels;
    *c = slot->sampleRate;
  } else {
    *b = 0;
    *c = 0;
  }
  return b;
}

double fileTextBuiltin(effectInstance* fx, double* a) {
  const fileSlot* slot = openSlot(fx, a, kFirstOpenSlot);
  return slot && slot->slotKind == kSlotText ? 1 : 0;
}

double fileAvailBuiltin(effectInstance* fx, double* a) {
  const fileSlot* slot = openSlot(fx, a, 0);
  if (!slot) return 0;
  switch (slot->slotKind) {
    case kSlotWrite: return -1;
    case kSlotText: return fileSlotAtEnd(slot) ? 0 : 1;
    case kSlotOgg: return slot->oggEnded ? 0 : static_cast<double>(slot->remaining);
    default: return static_cast<double>(slot->remaining);
  }
}
