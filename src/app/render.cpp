#include "app/render.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/commandLine.h"
#include "app/fileStreamer.h"
#include "app/processBlock.h"
#include "effects/sampleConversion.h"
#include "effects/effectHost.h"
#include "effects/presetLoad.h"
#include "effects/watchdog.h"
#include "vm/memory.h"

namespace {

constexpr int kDefaultFrames = 4096;
// Inputs at least this long get a progress bar on a terminal.
constexpr int kProgressSeconds = 5;

volatile std::sig_atomic_t interrupted = 0;

// Effect code stops at its next loop as well, so even a runaway effect
// cannot keep the render from ending.
extern "C" void onInterrupt(int) {
  interrupted = 1;
  watchdogHalt();
}

// The signals that end a render: the terminal's (SIGINT, SIGQUIT, SIGHUP),
// a service manager's (SIGTERM) and a reader gone from the output pipe
// (SIGPIPE). Each ends it through the same path as a failure, so the
// unfinished output goes with it. A SIGHUP that nohup set aside stays so.
class interruptHandlers {
 public:
  interruptHandlers() {
    interrupted = 0;
    watchdogClearHalt();
    struct sigaction quit = {};
    quit.sa_handler = onInterrupt;
    for (size_t i = 0; i < kSignals; i++) {
      sigaction(kEnding[i], nullptr, &old_[i]);
      if (kEnding[i] == SIGHUP && old_[i].sa_handler == SIG_IGN) continue;
      sigaction(kEnding[i], &quit, nullptr);
    }
  }
  ~interruptHandlers() {
    for (size_t i = 0; i < kSignals; i++) sigaction(kEnding[i], &old_[i], nullptr);
  }
  interruptHandlers(const interruptHandlers&) = delete;
  interruptHandlers& operator=(const interruptHandlers&) = delete;

 private:
  static constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
  static constexpr size_t kSignals = sizeof kEnding / sizeof kEnding[0];
  struct sigaction old_[kSignals] = {};
};

// What the effects had to say while the render ran (an effect stopped for
// running too long), one line each on the error stream.
void reportStatus(effectHost* host, std::FILE* errors) {
  if (!host->statusText[0]) return;
  std::fprintf(errors, "%s\n", host->statusText);
  host->statusText[0] = 0;
}

// The root directory the interactive program would use: the directory of
// the program's own path.
std::string programRoot(const char* argv0) {
  if (!argv0) return {};
  std::string path = argv0;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

class progressBar {
 public:
  progressBar(std::FILE* out, long long total, int srate)
      : out_(out), total_(total),
        shown_(out && total > static_cast<long long>(kProgressSeconds) * srate &&
               isatty(fileno(out))) {}
  void update(long long done) {
    if (!shown_) return;
    const int percent = static_cast<int>(done * 100 / total_);
    if (percent == last_) return;
    last_ = percent;
    char bar[41];
    const int filled = percent * 40 / 100;
    for (int i = 0; i < 40; i++) bar[i] = i < filled ? '#' : '.';
    bar[40] = 0;
    std::fprintf(out_, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush(out_);
  }
  void end() {
    if (shown_ && last_ >= 0) std::fputs("\n", out_);
  }

 private:
  std::FILE* out_;
  long long total_;
  bool shown_;
  int last_ = -1;
};

// The frame an action falls on: its time rounded to the nearest frame.
long long actionFrame(const timedAction& t, int sampleRate) { return std::llround(t.seconds * sampleRate); }

int fail(std::FILE* errors, const std::string& file, const std::string& reason) {
  std::fprintf(errors, "quarvelle: %s: %s\n", file.c_str(), reason.c_str());
  return 1;
}

}  // namespace

bool wantsRender(int argc, const char* const* argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "-render") == 0) return true;
    // An option's value is never taken for "-render" itself.
    if (optionTakesValue(argv[i]) || std::strcmp(argv[i], "-control") == 0) i++;
    else if (std::strcmp(argv[i], "-at") == 0) i += 2;
  }
  return false;
}

bool parseRenderCommandLine(int argc, const char* const* argv, renderJob* job, std::string* error) {
  *job = renderJob{};
  if (argc > 0) job->root = programRoot(argv[0]);
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    auto value = [&](int count) {
      if (i + count < argc) return true;
      *error = arg + " needs " +
               (count == 1 ? "a value" : arg == "-at" ? "a time and an action" : "an input and an output file");
      return false;
    };
    if (arg == "-render") {
      if (!value(2)) return false;
      job->input = argv[++i];
      job->output = argv[++i];
    } else if (arg == "-root") {
      if (!value(1)) return false;
      job->root = argv[++i];
      job->hasRoot = true;
    } else if (arg == "-bufsize") {
      if (!value(1)) return false;
      if (!parseIntegerOption("-bufsize", argv[++i], 0, INT_MAX, &job->bufferBytes, error)) return false;
    } else if (arg == "-maxmem") {
      if (!value(1)) return false;
      int mb = 0;
      if (!parseIntegerOption("-maxmem", argv[++i], 0, INT_MAX, &mb, error)) return false;
      // Megabytes; beyond 4295 the byte count no longer fits the limit.
      job->maxMemBytes = (mb > 4295 ? 4295 : static_cast<long long>(mb)) * 1000000;
    } else if (arg == "-preset") {
      if (!value(1)) return false;
      if (!parsePresetName(argv[++i], &job->presetBank, &job->presetSlot)) {
        *error = std::string("-preset ") + argv[i] + ": needs a bank letter and a slot, like A3";
        return false;
      }
    } else if (arg == "-fx" || arg == "-slider") {
      if (!value(1)) return false;
      if (!parseRenderEffectOption(arg, argv[++i], &job->chain, error)) return false;
    } else if (arg == "-at") {
      if (!value(2)) return false;
      i += 2;
      if (!parseControlAt(argv[i - 1], argv[i], &job->control, error)) return false;
    } else if (arg == "-control") {
      if (!value(1)) return false;
      if (!readControlFile(argv[++i], &job->control, error)) return false;
    } else if (arg == "-xfade") {
      if (!value(1)) return false;
      if (!parseCrossfadeMs(argv[++i], &job->xfadeMs, error)) return false;
    } else if (arg == "-spillover") {
      if (!value(1)) return false;
      if (!parseSpilloverSeconds(argv[++i], &job->spilloverSeconds, error)) return false;
    } else {
      *error = "unknown option for -render: " + arg;
      return false;
    }
  }
  if (job->input.empty() || job->output.empty()) {
    *error = "-render needs an input and an output file";
    return false;
  }
  return true;
}

int runRender(const renderJob& job, std::FILE* errors, std::FILE* progress) {
  fileStreamer streamer;
  std::string why = streamer.openInput(job.input);
  if (!why.empty()) return fail(errors, job.input, why);
  const wavSampleFormat& format = streamer.format();
  // From here a signal or a runaway effect cannot hold the render: effect
  // code runs from the first @slider of the set-up on.
  interruptHandlers handlers;
  watchdogGuard watchdog;

  auto host = std::make_unique<effectHost>();
  hostInit(host.get());
  if (!job.root.empty()) setRootDir(host.get(), job.root);
  if (job.maxMemBytes >= 0)
    memoryLimit = job.maxMemBytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(job.maxMemBytes);
  // The format is settled before any effect is loaded, so each effect's
  // @init runs once, before the first block.
  setAudioFormat(host.get(), format.sampleRate, format.channels, format.bps);
  host->offlineRender = 1;
  host->xfadeMs = job.xfadeMs;
  host->spilloverSeconds = job.spilloverSeconds;
  // A preset comes first, so effects named on the command line follow it.
  // A slot with nothing in it fails here, before the output exists.
  if (job.presetBank >= 0 && !renderPreset(host.get(), job.presetBank, job.presetSlot, errors)) {
    hostDestroy(host.get());
    return 1;
  }
  // Effects named with -fx load after the format is known and before the
  // output exists, so a missing effect leaves no file behind.
  if (!setUpRenderChain(host.get(), job.chain, errors)) {
    hostDestroy(host.get());
    return 1;
  }
  reportStatus(host.get(), errors);
  if (interrupted) {
    hostDestroy(host.get());
    return fail(errors, job.output, "render interrupted");
  }
  // Every action is checked against the queue it will meet before the
  // output exists, so a mistake in the list costs no render.
  const std::vector<timedAction> schedule = controlSchedule(job.control);
  if (std::string why; !checkControlSchedule(host.get(), schedule, &why)) {
    hostDestroy(host.get());
    std::fprintf(errors, "quarvelle: %s\n", why.c_str());
    return 1;
  }

  const int frameBytes = format.blockAlign;
  int frames = job.bufferBytes > 0 ? job.bufferBytes / frameBytes : kDefaultFrames;
  if (frames < 1) frames = 1;
  if (frames > INT_MAX / frameBytes) frames = INT_MAX / frameBytes;
  std::vector<unsigned char> buffer(static_cast<size_t>(frames) * frameBytes);

  why = streamer.openOutput(job.output);
  if (!why.empty()) {
    hostDestroy(host.get());
    std::fprintf(errors, "quarvelle: %s\n", interrupted ? (job.output + ": render interrupted").c_str() : why.c_str());
    return 1;
  }

  // An interrupted render removes its unfinished output before it ends.
  progressBar bar(progress, streamer.totalFrames(), format.sampleRate);
  int status = 0;
  size_t next = 0;  // the first action not yet applied
  long long position = 0;
  for (;;) {
    if (interrupted) {
      status = fail(errors, job.output, "render interrupted");
      break;
    }
    // Actions run between two blocks at their exact frame: a block ends
    // where the next action falls, and only there does the chunking differ
    // from a render without them.
    for (std::string why; next < schedule.size() && actionFrame(schedule[next], format.sampleRate) <= position;
         next++) {
      if (!applyControlAction(host.get(), schedule[next].action, &why)) {
        status = fail(errors, schedule[next].origin, why);
        break;
      }
    }
    if (status != 0) break;
    int request = static_cast<int>(buffer.size());
    if (next < schedule.size())
      request = static_cast<int>(
          std::min<long long>(request, (actionFrame(schedule[next], format.sampleRate) - position) * frameBytes));
    const int n = streamer.Read(buffer.data(), request);
    if (n < 0) {
      status = fail(errors, job.input, streamer.lastError());
      break;
    }
    if (n == 0) break;
    position += n / frameBytes;
    processBlock(host.get(), buffer.data(), n);
    reportStatus(host.get(), errors);
    if (streamer.Write(buffer.data(), n) < 0) {
      status = fail(errors, job.output, streamer.lastError());
      break;
    }
    bar.update(streamer.framesRead());
  }
  bar.end();
  if (status == 0) {
    why = streamer.finish();
    if (!why.empty()) status = fail(errors, job.output, why);
  }
  if (status == 0 && streamer.framesPromised() > streamer.framesRead())
    std::fprintf(errors, "quarvelle: %s: warning: the file is cut short: %lld frames read of the %lld its header promises\n",
                 job.input.c_str(), streamer.framesRead(), streamer.framesPromised());
  if (status != 0) streamer.abandon();
  hostDestroy(host.get());
  return status;
}

int renderMain(int argc, const char* const* argv) {
  renderJob job;
  std::string error;
  if (!parseRenderCommandLine(argc, argv, &job, &error)) {
    std::fprintf(stderr, "quarvelle: %s\n", error.c_str());
    return 1;
  }
  return runRender(job, stderr, stderr);
}
