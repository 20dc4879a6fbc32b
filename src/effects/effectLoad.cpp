#include "effects/effectLoad.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <utility>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectParse.h"
#include "effects/effectQueue.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/passUnlock.h"

// The part of loading an effect that runs without the host lock: finding
// and reading the file, parsing it and compiling its sections.
namespace {

constexpr size_t kNameMax = 511;

// Only the first message of a load is kept: it is usually the cause of the
// ones that follow.
void noteMessage(preparedEffect& p, const std::string& text) {
  if (p.message.empty()) p.message = text.substr(0, 255);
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
  return openRegularFile(path);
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
  // A preset keeps one effect name a line: a name holding a line feed would
  // break the preset it is saved in, so such a name is never loaded.
  if (hasControlCharacter(name)) {
    p.outcome = prepareOutcome::notFound;
    p.message = kControlCharacterNameMessage;
    return p;
  }
  passUnlock unlocked(host);
  std::vector<std::string> lines;
  std::string storedName;
  if (!readLines(host, name, create, editorLines, &lines, &storedName) || hasControlCharacter(storedName)) {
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

// The part of loading an effect that runs under the host lock: the message,
// and for a reload the exchange of the running instance's parts. Nothing
// here is compiled, read or freed; strings and lists change places.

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

effectInstance* loadEffect(effectHost* host, const std::string& name, effectInstance* existing,
                           bool create, const editorLineList* editorLines) {
  preparedEffect prepared = prepareEffect(host, name, existing, create, editorLines);
  effectInstance* fx = commitEffect(host, prepared);
  disposePrepared(host, std::move(prepared));
  return fx;
}

effectInstance* addEffect(effectHost* host, const std::string& name, int position, bool bypassed, bool create) {
  preparedEffect prepared = prepareEffect(host, name, nullptr, create, nullptr);
  effectInstance* fx = commitEffect(host, prepared);
  if (fx) {
    fx->bypassed = bypassed ? 1 : 0;
    queueInsert(host, position, fx);
  }
  disposePrepared(host, std::move(prepared));
  return fx;
}

namespace {

struct dirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool findEffectFile(effectHost* host, const std::string& base, const std::string& relative,
                    const std::string& fileName, std::string& found) {
  std::string dir = relative.empty() ? base : base + "/" + relative;
  std::unique_ptr<DIR, dirCloser> d(opendir(dir.c_str()));
  if (!d) return false;
  while (dirent* entry = readdir(d.get())) {
    if (entry->d_name[0] == '.') continue;
    std::string path = relative.empty() ? std::string(entry->d_name) : relative + "/" + entry->d_name;
    if (entry->d_type == DT_DIR) {
      if (findEffectFile(host, base, path, fileName, found)) return true;
    } else if (strcasecmp(entry->d_name, fileName.c_str()) == 0) {
      found = path;
      return true;
    }
  }
  return false;
}

const char kNewEffectTemplate[] =
    "desc:new effect\n"
    "\n"
    "slider1:0<0,1>some value\n"
    "\n"
    "@init\n"
    "bpos=0;\n"
    "\n"
    "@slider\n"
    "foo=slider1;\n"
    "\n"
    "@block\n"
    "blah+=samplesblock;\n"
    "\n"
    "@sample\n"
    "spl0=spl0*slider1;\n"
    "spl1=spl1*slider1;\n"
    "\n";
