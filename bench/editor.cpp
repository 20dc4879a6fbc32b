// The editor's cost per key on large texts: every edit records a snapshot
// of the whole text (sharing the lines it did not change), and a save
// rebuilds the running effect from the editor's lines while the audio
// thread waits for the host lock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "editor/editorEdit.h"
#include "editor/effectEditor.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"

namespace {

void fill(effectEditor* ed, int lines) {
  ed->lines.clear();
  for (int i = 0; i < lines; i++) ed->lines.push_back("x" + std::to_string(i) + " = buf[" + std::to_string(i) + "] * 0.5 + y;");
  editorPushUndo(ed);
  ed->savedPos = ed->undoPos;
}

// One typed character in the middle of the text, snapshot included; the
// history is full (thinning runs every 50 keys). Reports the bytes of text
// the whole history holds against the size of one copy of the text.
void BM_TypeIntoText(benchmark::State& state) {
  resetEditorShared();
  effectEditor ed(nullptr, nullptr, editorKind::effectSource);
  fill(&ed, static_cast<int>(state.range(0)));
  ed.cursorLine = static_cast<int>(ed.lines.size() / 2);
  for (int i = 0; i < 150; i++) editorInsertText(&ed, "a");
  for (auto _ : state) {
    editorInsertText(&ed, "a");
    if (ed.lines[ed.cursorLine].size() > 200) {
      ed.cursorCol = 0;
      ed.cursorLine = (ed.cursorLine + 1) % static_cast<int>(ed.lines.size());
    }
  }
  size_t textBytes = 0, historyBytes = 0;
  for (const std::string& line : ed.lines) textBytes += line.size();
  std::set<const std::string*> seen;
  for (const undoSnapshot& s : ed.undoList)
    for (const auto& line : s.lines)
      if (seen.insert(line.get()).second) historyBytes += line->size();
  state.counters["snapshots"] = static_cast<double>(ed.undoList.size());
  state.counters["historyPerText"] = static_cast<double>(historyBytes) / static_cast<double>(textBytes);
}
BENCHMARK(BM_TypeIntoText)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Ctrl+S with the effect running: the loader rebuilds the instance from the
// editor's lines (parse and compile of every section) under the host lock.
void BM_ReloadFromEditor(benchmark::State& state) {
  effectHost host;
  hostInit(&host);
  setRootDir(&host, QV_SOURCE_DIR);
  const std::string name = "delay/echo";
  effectInstance* fx = loadEffect(&host, name, nullptr, false, nullptr);
  if (!fx) {
    state.SkipWithError("no effect");
    return;
  }
  host.queue.push_back(fx);
  effectEditor ed(fx, &host, editorKind::effectSource);
  editorLoad(&ed, host.effectsDir + "/" + name, nullptr);
  for (auto _ : state) loadEffect(&host, name, fx, false, &ed.lines);
  state.counters["lines"] = static_cast<double>(ed.lines.size());
  hostDestroy(&host);
}
BENCHMARK(BM_ReloadFromEditor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
