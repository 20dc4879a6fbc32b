// The part of loading an effect that runs without the host lock: finding
// and reading the file, parsing it and compiling its sections.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectParse.h"
#include "effects/effectTemplate.h"
#include "effects/fileHandle.h"
#include "effects/findEffectFile.h"
#include "effects/passUnlock.h"
#include "effects/preparedEffect.h"

namespace {

constexpr size_t kNameMax = 511;

// Only the first message of a load is kept: it is usually the cause of the
// ones that follow.
void noteMessage(preparedEffect& p, const std::string& text) {
  if (p.message.empty()) p.message = text.substr(0, 255);
}

// Only regular files are read: a FIFO would block the interface (and, under
// the lock, the audio thread) and a device could feed lines for ever.
fileHandle openRegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return fileHandle(std::fopen(path.c_str(), "r"));
}

std::string baseNameOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Writes the new-effect template to path and opens the result for reading;
// nullptr when it cannot be written. Whatever already exists there (a file
// that could not be read, a FIFO, a directory) is left alone.
fileHandle createFromTemplate(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return nullptr;
  {
    fileHandle out(std::fopen(path.c_str(), "w"));
    if (!out) return nullptr;
    std::fputs(kNewEffectTemplate, out.get());
  }
  sync();
  return fileHandle(std::fopen(path.c_str(), "r"));
}

// The lines of the effect, from the editor or its file; false when the
// file is not there (and may not be created). storedName becomes the path
// the search found, when it was used.
bool readLines(effectHost* host, const std::string& name, bool create, const editorLineList* editorLines,
               std::vector<std::string>* lines, std::string* storedName) {
  *storedName = name;
  if (editorLines) {
    *lines = editorEffectLines(*editorLines);
    return true;
  }
  // ".." is never followed: names come from presets and typed text, and
  // must not reach outside effectsDir. Such a name is only looked up by its
  // last element.
  const bool climbs = name.find("..") != std::string::npos;
  std::string path = host->effectsDir + "/" + name;
  fileHandle file;
  if (!climbs) file = openRegularFile(path);
  std::string found;
  if (!file && findEffectFile(host, host->effectsDir, "", baseNameOf(name), found)) {
    path = host->effectsDir + "/" + found;
    *storedName = found;
    file = openRegularFile(path);
  }
  if (!file) {
    if (!create || climbs) return false;
    file = createFromTemplate(path);
  }
  // A file that could not be created gives an effect without lines.
  if (file) *lines = readEffectFileLines(file.get());
  return true;
}

void fillSliders(effectInstance* fx, effectParse& parse) {
  for (int k = 0; k < 8; k++) {
    sliderParse& sp = parse.sliders[k];
    sliderDef& sd = fx->sliders[k];
    if (sd.variable) *sd.variable = sp.defaultValue;
    sd.min = sp.min;
    sd.max = sp.max;
    sd.stepRange = sp.hasIncrement ? sp.increment * 100 : sp.max - sp.min;
    sd.description = sp.description;
    if (!sp.isPath) {
      sd.valueNames = std::move(sp.valueNames);
      continue;
    }
    sd.isFileSlider = 1;
    sd.fileDir = sp.pathDir;
    sd.fileList.assign(1, sp.defaultFile);
    sd.currentFile = 0;
    sd.templateText = sp.templateText;
  }
}

constexpr std::pair<sectionIndex, const char*> kSectionOrder[] = {
    {kSecInit, "init"}, {kSecSlider, "slider"}, {kSecBlock, "onblock"}, {kSecSample, "sample"},
    {kSecSerialize, "serialize"}};

void noteCodeError(preparedEffect& p, const char* label, const std::string& error) {
  if (!error.empty()) noteMessage(p, std::string("Effect has code error in ") + label + " '" + error + "'");
}

// A new effect is nobody else's yet: it is built whole, here.
effectInstance* buildNewEffect(effectHost* host, preparedEffect& p, effectParse& parse,
                               const std::string& storedName) {
  auto* fx = new effectInstance;
  createEffect(fx, host);
  for (auto [section, label] : kSectionOrder) {
    sectionBuild build = buildSection(fx->vm, parse.sectionText[section], parse.sectionLine[section]);
    noteCodeError(p, label, build.error);
    installSection(fx, section, build);
  }
  fx->description = parse.description.substr(0, kNameMax);
  fx->name = storedName.substr(0, kNameMax);
  fillSliders(fx, parse);
  fx->fileNames = std::move(parse.fileNames);
  setEffectFormat(fx, host->srate, host->nch, host->bps);
  return fx;
}

// A running effect is only compiled for: its new parts wait in p.
void buildReload(preparedEffect& p, effectInstance* existing, effectParse& parse, const std::string& storedName) {
  for (auto [section, label] : kSectionOrder) {
    p.sections[section] = buildSection(existing->vm, parse.sectionText[section], parse.sectionLine[section]);
    noteCodeError(p, label, p.sections[section].error);
  }
  p.target = existing;
  p.description = parse.description.substr(0, kNameMax);
  p.name = storedName.substr(0, kNameMax);
  p.parse = std::move(parse);
}

}  // namespace

preparedEffect::preparedEffect(preparedEffect&& other) noexcept
    : outcome(other.outcome), message(std::move(other.message)), fresh(std::exchange(other.fresh, nullptr)),
      target(other.target), sections(std::move(other.sections)), description(std::move(other.description)),
      name(std::move(other.name)), parse(std::move(other.parse)) {}

preparedEffect::~preparedEffect() { deleteEffect(fresh); }

preparedEffect prepareEffect(effectHost* host, const std::string& name, effectInstance* existing, bool create,
                             const editorLineList* editorLines) {
  preparedEffect p;
  if (!editorLines && name.empty()) return p;
  passUnlock unlocked(host);
  std::vector<std::string> lines;
  std::string storedName;
  if (!readLines(host, name, create, editorLines, &lines, &storedName)) {
    p.outcome = prepareOutcome::notFound;
    char text[256];
    std::snprintf(text, sizeof text, "File not found loading effect '%s'", name.c_str());
    p.message = text;
    return p;
  }
  p.outcome = prepareOutcome::ready;
  effectParse parse = parseEffectLines(lines);
  for (const std::string& message : parse.messages) noteMessage(p, message);
  if (existing)
    buildReload(p, existing, parse, storedName);
  else
    p.fresh = buildNewEffect(host, p, parse, storedName);
  return p;
}

void disposePrepared(effectHost* host, preparedEffect&& prepared) {
  passUnlock unlocked(host);
  preparedEffect gone(std::move(prepared));
}
