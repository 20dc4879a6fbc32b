#include "effects/loadEffect.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "app/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectParse.h"
#include "effects/effectTemplate.h"
#include "effects/findEffectFile.h"

namespace {

constexpr size_t kNameMax = 511;

struct fileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using filePtr = std::unique_ptr<FILE, fileCloser>;

// Only the first message of a load is kept: it is usually the cause of the
// ones that follow.
void postLoadMessage(effectHost* host, const std::string& text) {
  if (host->statusText[0] == 0) std::snprintf(host->statusText, sizeof host->statusText, "%s", text.c_str());
}

// Only regular files are read: a FIFO would block the keyboard pass (and
// with it the audio thread) and a device could feed lines for ever.
filePtr openRegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return filePtr(std::fopen(path.c_str(), "r"));
}

std::string baseNameOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Writes the new-effect template to path and opens the result for reading;
// nullptr when it cannot be written. Whatever already exists there (a file
// that could not be read, a FIFO, a directory) is left alone.
filePtr createFromTemplate(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return nullptr;
  {
    filePtr out(std::fopen(path.c_str(), "w"));
    if (!out) return nullptr;
    std::fputs(kNewEffectTemplate, out.get());
  }
  sync();
  return filePtr(std::fopen(path.c_str(), "r"));
}

void fillSliders(effectInstance* fx, effectParse& parse, bool fresh) {
  for (int k = 0; k < 8; k++) {
    sliderParse& sp = parse.sliders[k];
    sliderDef& sd = fx->sliders[k];
    if (fresh && sd.variable) *sd.variable = sp.defaultValue;
    sd.min = sp.min;
    sd.max = sp.max;
    sd.stepRange = sp.hasIncrement ? sp.increment * 100 : sp.max - sp.min;
    sd.description = sp.description;
    if (!sp.isPath) {
      // A slider that stopped being a file slider must not be stepped
      // through a stale file list.
      sd.isFileSlider = 0;
      sd.valueNames = std::move(sp.valueNames);
      continue;
    }
    sd.isFileSlider = 1;
    sd.fileDir = sp.pathDir;
    if (fresh || sd.listState == 0) {
      sd.fileList.assign(1, sp.defaultFile);
      sd.currentFile = 0;
      sd.templateText = sp.templateText;
    }
  }
}

void compileSections(effectHost* host, effectInstance* fx, const effectParse& parse) {
  static constexpr std::pair<sectionIndex, const char*> kOrder[] = {
      {kSecInit, "init"}, {kSecSlider, "slider"}, {kSecBlock, "onblock"},
      {kSecSample, "sample"}, {kSecSerialize, "serialize"}};
  for (auto [section, label] : kOrder) {
    const char* error = compileSection(fx, section, parse.sectionText[section], parse.sectionLine[section]);
    if (error) postLoadMessage(host, std::string("Effect has code error in ") + label + " '" + error + "'");
  }
}

}  // namespace

effectInstance* loadEffect(effectHost* host, const std::string& name, effectInstance* existing,
                           bool create, const editorLineList* editorLines) {
  if (!editorLines && name.empty()) return nullptr;
  std::string storedName = name;
  std::vector<std::string> lines;
  if (editorLines) {
    lines = editorEffectLines(*editorLines);
  } else {
    // ".." is never followed: names come from presets and typed text, and
    // must not reach outside effectsDir. Such a name is only looked up by
    // its last element.
    bool climbs = name.find("..") != std::string::npos;
    std::string path = host->effectsDir + "/" + name;
    filePtr file;
    if (!climbs) file = openRegularFile(path);
    std::string found;
    if (!file && findEffectFile(host, host->effectsDir, "", baseNameOf(name), found)) {
      path = host->effectsDir + "/" + found;
      storedName = found;
      file = openRegularFile(path);
    }
    if (!file) {
      if (!create || climbs) {
        std::snprintf(host->statusText, sizeof host->statusText, "File not found loading effect '%s'",
                      name.c_str());
        return nullptr;
      }
      file = createFromTemplate(path);
    }
    if (file) lines = readEffectFileLines(file.get());
  }

  host->statusText[0] = 0;
  effectParse parse = parseEffectLines(lines);
  for (const std::string& message : parse.messages) postLoadMessage(host, message);

  effectInstance* fx = existing;
  if (!fx) {
    fx = new effectInstance;
    createEffect(fx, host);
  }
  compileSections(host, fx, parse);
  fx->description = parse.description.substr(0, kNameMax);
  fx->name = storedName.substr(0, kNameMax);
  fillSliders(fx, parse, existing == nullptr);
  fx->fileNames = std::move(parse.fileNames);
  setEffectFormat(fx, host->srate, host->nch, host->bps);
  return fx;
}
