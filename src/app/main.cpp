// The entry point: creates the host, reads the command line, opens the
// sound device, runs the interface until a quit is requested, and tears
// down in the order that keeps the audio threads off a destroyed host.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "app/audioDevice.h"
#include "app/audioStreamer.h"
#include "app/commandLine.h"
#include "app/processBlock.h"
#include "app/recording.h"
#include "app/render.h"
#include "app/startChain.h"
#include "effects/effectHost.h"
#include "effects/watchdog.h"
#include "footboard/footboard.h"
#include "midi/midi.h"
#include "ui/mainScreen.h"
#include "ui/terminalUi.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"
#include "vm/memory.h"

// A quit request also stops effect code at its next loop, so that not even
// a runaway effect holding the host lock keeps the program from ending.
static void onQuitSignal(int) {
  effectHost* host = theHost;
  if (host) host->quitRequests = host->quitRequests + 1;
  watchdogHalt();
}

static void onIgnoredSignal(int) {}

// Ctrl+C while the device is still being chosen (the driver index prompt
// reads a cooked terminal): nothing has been written yet, so the program
// ends on the spot, as a shell expects of an interrupted command.
static void onStartupInterrupt(int) {
  static const char newline = '\n';
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, &newline, 1);
  _exit(128 + SIGINT);
}

static void installSignalHandlers() {
  std::signal(SIGINT, onStartupInterrupt);
  std::signal(SIGQUIT, onQuitSignal);
  // A service manager stops the program with SIGTERM, and a closing
  // terminal sends SIGHUP: it shuts down as on Q, so an open recording
  // still gets its header and the terminal its settings.
  std::signal(SIGTERM, onQuitSignal);
  std::signal(SIGHUP, onQuitSignal);
  std::signal(SIGFPE, onIgnoredSignal);
  std::signal(SIGPIPE, onIgnoredSignal);
}

// "%dx%d (%dms)": buffer size and count and the latency they make.
static std::string bufferText(int size, int count, const audioStreamer_PortAudio& s) {
  const long long perSecond = static_cast<long long>(s.nch) * (s.bps / 8) * s.srate;
  const long long ms = perSecond > 0 ? (static_cast<long long>(size) * count * 1000 + perSecond / 2) / perSecond : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d (%lldms)", size, count, ms);
  return text;
}

static bool setUpStartChainLocked(effectHost* host, const commandLine& options) {
  std::lock_guard<std::mutex> hold(host->lock);
  return setUpStartChain(host, options, stderr);
}

// The program plays on without a board it cannot use, but the player
// should know before the screen hides the console.
static void openFootboard(const std::string& path) {
  const int result = footboardOpen(path.c_str());
  if (result == 0) return;
  const char* reason = std::strerror(errno);
  if (result == -1)
    std::fprintf(stderr, "Footboard not connected: cannot open '%s' (%s)\n", path.c_str(), reason);
  else
    std::fprintf(stderr, "Footboard not connected: cannot set up '%s' as a serial port (%s)\n", path.c_str(), reason);
}

// On JACK the buffer is the server's period, whatever -bufsize asked for.
static void noteServerPeriod(const commandLine& options, const audioStreamer_PortAudio& s, int bufferSize) {
  if (s.inputDevice != kJackDeviceId || options.bufferSize <= 0) return;
  if (framesPerCycleFor(options.bufferSize) * 8 == bufferSize) return;
  std::fprintf(stderr, "-bufsize %d: the JACK server's period of %d frames (%d bytes) is used instead\n",
               options.bufferSize, bufferSize / 8, bufferSize);
}

// What the device did on its own since the last pass: a new period (JACK's
// buffer size) goes into the title line, a stop into the message line.
struct deviceWatch {
  std::string description;
  int bufferCount = 1;
  int shownBytes = 0;
  std::string stopped;
};

static void followDevice(effectHost* host, audioStreamer_PortAudio& s, deviceWatch* w) {
  const int bytes = s.cycleBytes();
  if (bytes != w->shownBytes) {
    w->shownBytes = bytes;
    std::lock_guard<std::mutex> guard(host->lock);
    setTitleLine(host, w->description, bufferText(bytes, w->bufferCount, s));
    host->redrawPending = 1;
  }
  if (w->stopped.empty()) {
    w->stopped = s.stoppedReason();
    if (w->stopped.empty()) return;
    std::lock_guard<std::mutex> guard(host->lock);
    std::snprintf(host->statusText, sizeof host->statusText, "%s", w->stopped.c_str());
    host->redrawPending = 1;
  }
}

// Ends start-up early: the device is closed and the host freed, so that
// nothing is left behind whatever the exit status.
static int endEarly(effectHost* host, std::unique_ptr<audioStreamer_PortAudio> streamer, int status) {
  std::fflush(stdout);
  streamer.reset();
  midiClose();
  footboardClose();
  theHost = nullptr;
  uiStateClose(host);
  hostDestroy(host);
  delete host;
  return status;
}

int main(int argc, char** argv) {
  // An offline render needs neither a sound device nor a terminal.
  if (wantsRender(argc, argv)) return renderMain(argc, argv);

  auto* host = new effectHost;
  hostInit(host);
  theHost = host;

  const std::string programDir = programDirectory(argc > 0 ? argv[0] : nullptr);
  if (!programDir.empty()) setRootDir(host, programDir);

  std::printf("Quarvelle v%s - real-time audio effects in the terminal\n", quarvelleVersion());

  commandLine options;
  if (!parseCommandLine(argc, argv, &options)) {
    if (options.error.empty())
      printUsage(stdout);
    else
      std::fprintf(stderr, "quarvelle: %s\n", options.error.c_str());
    return endEarly(host, nullptr, 1);
  }
  host->noQuit = options.noQuit;
  host->noWriteout = options.noWriteout;
  host->xfadeMs = options.xfadeMs;
  host->spilloverSeconds = options.spilloverSeconds;
  if (options.hasMaxMem) memoryLimit = options.maxMemBytes;
  if (!options.root.empty()) setRootDir(host, options.root);
  std::string deviceString = deviceStringOf(options);
  const bool knownMode = settleOutputMode(&options);

  installSignalHandlers();

  std::printf("Using output mode: '%s'\n", options.mode.c_str());
  if (!knownMode) {
    printUsage(stdout);
    return endEarly(host, nullptr, 1);
  }

  if (!options.footPath.empty()) openFootboard(options.footPath);

  deviceOptions devOptions;
  devOptions.framesPerCycle = framesPerCycleFor(options.bufferSize);
  devOptions.inFile = options.inFile.empty() ? host->dataDir + "/demo.wav" : options.inFile;
  devOptions.outFile = options.outFile;
  std::fflush(stdout);
  auto streamer = std::make_unique<audioStreamer_PortAudio>(openSystemDevices(devOptions));
  std::printf("Opening PortAudio for readwrite\n");
  int bufferSize = options.bufferSize, bufferCount = options.bufferCount;
  if (streamer->Open(deviceString, options.srate, options.nch, options.bps, bufferCount, bufferSize) < 0)
    return endEarly(host, std::move(streamer), 1);
  std::printf("Opened PortAudio audio device at %dhz %dch %dbps\n", streamer->srate, streamer->nch, streamer->bps);
  std::signal(SIGINT, onQuitSignal);
  setAudioFormat(host, streamer->srate, streamer->nch, streamer->bps);

  bufferSize &= ~3;
  std::printf("Using buffer size of %dx%d bytes\n", bufferSize, bufferCount);
  noteServerPeriod(options, *streamer, bufferSize);
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bufferSize > 0 ? bufferSize : 1]);
  if (!buffer) {
    std::printf("Error allocating buffer\n");
    return endEarly(host, std::move(streamer), 1);
  }
  if (options.sleepValue >= 0) std::printf("Using sleep_val of %d\n", options.sleepValue);
  midiOpen(host, options.midiChannel);

  std::string description = options.mode;
  if (!deviceString.empty()) description += " " + deviceString;
  if (options.duplex) description += " (full duplex)";
  if (options.high) description += " : high";
  // The interface's record is opened ahead of the terminal: it keeps the
  // title line the first screen shows.
  uiStateOpen(host);
  setTitleLine(host, description, bufferText(bufferSize, bufferCount, *streamer));
  std::fflush(stdout);
  deviceWatch watch{description, bufferCount, bufferSize, {}};

  // Effect code that runs too long is stopped and its effect bypassed.
  watchdogGuard watchdog;
  // Effects named on the command line take the place of the last preset.
  const bool startChain = hasStartChain(options);
  if (startChain && !setUpStartChainLocked(host, options)) return endEarly(host, std::move(streamer), 1);
  uiInit(host, !startChain);
  while (host->quitRequests == 0) {
    const int n = streamer->Read(buffer.get(), bufferSize);
    if (n < 0) break;
    if (n > 0) processBlock(host, buffer.get(), n);
    if (streamer->Write(buffer.get(), n) < 0) break;
    followDevice(host, *streamer, &watch);
    uiStep(host, 1);
  }

  uiExit(host);
  // The message line is gone with the screen; the console keeps why the
  // audio stopped.
  if (!watch.stopped.empty()) std::printf("%s\n", watch.stopped.c_str());
  std::printf("shutting down\n");
  std::fflush(stdout);
  streamer.reset();
  buffer.reset();
  // With the device stopped nothing feeds the recording any more.
  if (host->writeoutFile) {
    stopRecording(host);
    std::printf("%s\n", host->statusText);
    std::fflush(stdout);
  }
  midiClose();
  footboardClose();
  // Cleared first so that a late signal cannot reach a freed host.
  theHost = nullptr;
  hostDestroy(host);
  delete host;
  return 0;
}
