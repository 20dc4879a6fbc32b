/*
 * Test helpers shared by the effect tests: generators of stereo test signals, measurements on
 * rendered channels, and two ways to run effects. render writes the input to a WAV file, runs the
 * program's -render mode as a child process, and reads its output WAV back along with its standard
 * error. liveChain instead drives the host core in this process: add loads effects into the queue,
 * setSlider changes values between calls, and process feeds the audio through processBlock one
 * block at a time. The measurements (level, spectrum, crossings, periodicity, second differences)
 * work on one channel or on a frame range of it.
 */
#include "tests/fx_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/processBlock.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "effects/updateSliders.h"
#include "effects/wavFile.h"

// The process environment is copied into the child, so variables set for the test run reach the
// program.
extern char** environ;

namespace fx {

// Both bounds are clamped: to to the length and from to to, so any range, even a reversed one,
// gives a valid, possibly empty slice.
audio audio::slice(size_t from, size_t to) const {
  audio a;
  a.rate = rate;
  to = std::min(to, frames());
  from = std::min(from, to);
  a.l.assign(l.begin() + from, l.begin() + to);
  a.r.assign(r.begin() + from, r.begin() + to);
  return a;
}

void audio::append(const audio& more) {
  l.insert(l.end(), more.l.begin(), more.l.end());
  r.insert(r.end(), more.r.begin(), more.r.end());
}

namespace {

// Rounds to the nearest frame: 0.3 s at 44100 Hz gives 13230 frames.
size_t framesOf(int rate, double seconds) { return static_cast<size_t>(std::llround(rate * seconds)); }

audio blank(int rate, double seconds) {
  audio a;
  a.rate = rate;
  a.l.assign(framesOf(rate, seconds), 0.0f);
  a.r = a.l;
  return a;
}

// A to of 0, or one past the end, means the end of the channel.
size_t endOf(const std::vector<float>& x, size_t to) { return to == 0 || to > x.size() ? x.size() : to; }

// The QUARVELLE_BIN environment variable, when set, overrides the program path fixed at build
// time.
std::string binary() {
  if (const char* bin = std::getenv("QUARVELLE_BIN")) return bin;
  return std::string(QV_BINARY_DIR) + "/quarvelle";
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv as a child process with standard error in errPath; the
// environment is this one's, with QUARVELLE_VM set when a back end is given.
int runProcess(const std::vector<std::string>& args, const std::string& backend, const std::string& errPath) {
  std::vector<std::string> env;
  // When a back end is given, any existing QUARVELLE_VM entry is dropped so that the one appended
  // below is the only one.
  for (char** e = environ; *e; e++)
    if (backend.empty() || std::string(*e).rfind("QUARVELLE_VM=", 0) != 0) env.push_back(*e);
  if (!backend.empty()) env.push_back("QUARVELLE_VM=" + backend);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input and output go to /dev/null; only standard error is kept, in errPath, truncated
  // on each run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a full or relative path to the program.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Returns -1 when the spawn or the wait fails, or when the child ends by a signal; otherwise the
  // child's exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Bit-reversal permutation: j tracks i with its bits reversed, and each pair is swapped once
  // because of the i < j test.
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Butterfly stages of doubling length, each using the twiddle factor e^(-2πi/len), so this
  // computes the forward transform without scaling.
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; k++, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

audio silence(int rate, double seconds) { return blank(rate, seconds); }

audio sine(int rate, double seconds, double hz, double peakLevel) {
  audio a = blank(rate, seconds);
  for (size_t i = 0; i < a.frames(); i++)
    a.l[i] = a.r[i] = static_cast<float>(peakLevel * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
  return a;
}

audio square(int rate, double seconds, double hz, double peakLevel) {
  audio a = blank(rate, seconds);
  for (size_t i = 0; i < a.frames(); i++) {
    const double phase = std::fmod(hz * static_cast<double>(i) / rate, 1.0);
    a.l[i] = a.r[i] = static_cast<float>(phase < 0.5 ? peakLevel : -peakLevel);
  }
  return a;
}

audio noise(int rate, double seconds, double peakLevel, uint32_t seed) {
  audio a = blank(rate, seconds);
  // Xorshift generator: the same seed always gives the same noise, and each channel draws its own
  // samples.
  uint32_t s = seed * 2654435761u + 12345u;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Dividing the 32-bit state by 2^31 and subtracting 1 maps it into [-1, 1).
    return static_cast<double>(s) / 2147483648.0 - 1.0;
  };
  for (size_t i = 0; i < a.frames(); i++) {
    a.l[i] = static_cast<float>(peakLevel * next());
    a.r[i] = static_cast<float>(peakLevel * next());
  }
  return a;
}

audio impulse(int rate, double seconds, size_t at, double value) {
  audio a = blank(rate, seconds);
  // An impulse position past the end leaves plain silence.
  if (at < a.frames()) a.l[at] = a.r[at] = static_cast<float>(value);
  return a;
}

std::string checkoutRoot() { return QV_SOURCE_DIR; }

rendered render(const audio& in, const std::vector<std::string>& args, const renderSetup& setup) {
  rendered result;
  filesTest::scratchDir dir;
  const std::string inPath = dir.path("in.wav"), outPath = dir.path("out.wav"), errPath = dir.path("err.txt");
  {
    // The writer sits in its own scope so that the file is finished before the child process reads
    // it.
    wavWriter w;
    if (!w.open(inPath, in.rate)) {
      ADD_FAILURE() << "cannot write " << inPath;
      return result;
    }
    // Channels are interleaved left, right for the WAV writer.
    std::vector<float> frames(2 * in.frames());
    for (size_t i = 0; i < in.frames(); i++) {
      frames[2 * i] = in.l[i];
      frames[2 * i + 1] = in.r[i];
    }
    w.write(frames.data(), static_cast<uint32_t>(in.frames()));
  }
  // The checkout is used as the program root unless the setup names another one.
  std::vector<std::string> command = {binary(), "-root", setup.root.empty() ? checkoutRoot() : setup.root,
                                      "-render", inPath, outPath};
  if (!setup.preset.empty()) command.insert(command.end(), {"-preset", setup.preset});
  command.insert(command.end(), args.begin(), args.end());
  const int status = runProcess(command, setup.backend, errPath);
  // Status, existence of the output and messages are filled in even on failure; ok is set only
  // when the child exits with 0 and its WAV reads back.
  result.status = status;
  result.outputExists = std::filesystem::exists(outPath);
  result.messages = readText(errPath);
  wavData out;
  std::string error;
  if (status != 0 || !readWavFile(outPath, &out, &error)) return result;
  result.ok = true;
  result.out.rate = out.sampleRate;
  // The output WAV is taken as stereo: frames are split pairwise into left and right.
  result.out.l.resize(out.frames.size() / 2);
  result.out.r.resize(out.frames.size() / 2);
  for (size_t i = 0; i < result.out.l.size(); i++) {
    result.out.l[i] = out.frames[2 * i];
    result.out.r[i] = out.frames[2 * i + 1];
  }
  return result;
}

std::vector<std::string> fxArgs(const std::string& effect, const std::vector<double>& sliders) {
  std::vector<std::string> args = {"-fx", effect};
  for (size_t k = 0; k < sliders.size(); k++) {
    if (std::isnan(sliders[k])) continue;
    std::ostringstream v;
    v.precision(17);
    // Slider k (from 0) becomes "-slider 1.<k+1>=value" on effect 1; {1, NaN, 3} gives 1.1=1 and
    // 1.3=3, and precision 17 keeps a double exact through the text.
    v << "1." << k + 1 << "=" << sliders[k];
    args.insert(args.end(), {"-slider", v.str()});
  }
  return args;
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
  to = endOf(x, to);
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += static_cast<double>(x[i]) * x[i];
  // An empty range gives 0 rather than dividing by zero.
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

double peak(const std::vector<float>& x, size_t from, size_t to) {
  to = endOf(x, to);
  double p = 0;
  for (size_t i = from; i < to; i++) p = std::max(p, std::fabs(static_cast<double>(x[i])));
  return p;
}

double mean(const std::vector<float>& x, size_t from, size_t to) {
  to = endOf(x, to);
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += x[i];
  return to > from ? sum / static_cast<double>(to - from) : 0;
}

double toneAmplitude(const std::vector<float>& x, int rate, double hz, size_t from, size_t to) {
  to = endOf(x, to);
  // Normal equations of y = a sin + b cos + c.
  double m[3][4] = {};
  for (size_t i = from; i < to; i++) {
    const double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
    const double f[3] = {std::sin(w), std::cos(w), 1.0};
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) m[r][c] += f[r] * f[c];
      m[r][3] += f[r] * x[i];
    }
  }
  // Gaussian elimination without row swaps on the 3x3 system, then back substitution into s.
  for (int p = 0; p < 3; p++) {
    for (int r = p + 1; r < 3; r++) {
      const double k = m[r][p] / m[p][p];
      for (int c = p; c < 4; c++) m[r][c] -= k * m[p][c];
    }
  }
  double s[3];
  for (int r = 2; r >= 0; r--) {
    double v = m[r][3];
    for (int c = r + 1; c < 3; c++) v -= m[r][c] * s[c];
    s[r] = v / m[r][r];
  }
  // The amplitude of the tone is the length of the sine and cosine coefficients, independent of
  // its phase.
  return std::hypot(s[0], s[1]);
}

double dominantFrequency(const std::vector<float>& x, int rate, size_t from, size_t to) {
  to = endOf(x, to);
  size_t n = 1;
  while (n * 2 <= to - from) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; i++)
    a[i] = x[from + i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
  fft(a);
  size_t best = 1;
  // Bin 0 (DC) and the bins from n/2 up are never chosen, so best±1 is always a valid index.
  for (size_t k = 1; k < n / 2; k++)
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  // A parabola through the log magnitudes of the peak bin and its neighbours places the peak
  // between bins; e.g. 440 Hz with n = 32768 at 48 kHz sits near bin 300.4.
  const double y1 = std::log(std::abs(a[best - 1]) + 1e-300), y2 = std::log(std::abs(a[best]) + 1e-300),
               y3 = std::log(std::abs(a[best + 1]) + 1e-300);
  const double den = y1 - 2 * y2 + y3;
  // The shift is applied only when the three points curve downward, that is at a true peak.
  const double shift = den < 0 ? 0.5 * (y1 - y3) / den : 0;
  return (static_cast<double>(best) + shift) * rate / static_cast<double>(n);
}

double bandPower(const std::vector<float>& x, int rate, double lo, double hi, size_t from, size_t to) {
  to = endOf(x, to);
  size_t n = 1;
  while (n * 2 <= to - from) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; i++)
    a[i] = x[from + i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
  fft(a);
  double sum = 0;
  for (size_t k = 1; k < n / 2; k++) {
    const double f = static_cast<double>(k) * rate / static_cast<double>(n);
    // The band includes lo and excludes hi; the sum is unscaled, so only comparisons between sums
    // with the same range and rate mean anything.
    if (f >= lo && f < hi) sum += std::norm(a[k]);
  }
  return sum;
}

std::vector<double> upCrossings(const std::vector<float>& x, size_t from, size_t to) {
  to = endOf(x, to);
  std::vector<double> t;
  for (size_t i = from + 1; i < to; i++)
    if (x[i - 1] < 0 && x[i] >= 0) t.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  return t;
}

// spacing is the time between curve points; envelope windows of 48 samples at 48 kHz give 0.001 s,
// so for a 2 Hz LFO the lags searched run from 350 to 650.
double curvePeriod(const std::vector<double>& curve, double spacing, double minLag, double maxLag) {
  double avg = 0;
  for (double v : curve) avg += v;
  avg /= static_cast<double>(curve.size());
  // lo is at least 1, so that ac[best - 1] exists for the interpolation below.
  const size_t lo = static_cast<size_t>(std::max(1.0, std::floor(minLag / spacing)));
  const size_t hi = static_cast<size_t>(std::ceil(maxLag / spacing));
  std::vector<double> ac(hi + 2, 0.0);
  // Lags one beyond each end are computed too, so the parabolic refinement has neighbours on both
  // sides of any lag it picks.
  for (size_t lag = lo - 1; lag <= hi + 1 && lag < curve.size(); lag++) {
    double s = 0;
    for (size_t i = 0; i + lag < curve.size(); i++) s += (curve[i] - avg) * (curve[i + lag] - avg);
    // Dividing by the number of terms keeps long lags, which have fewer products, comparable with
    // short ones.
    ac[lag] = s / static_cast<double>(curve.size() - lag);
  }
  size_t best = lo;
  for (size_t lag = lo; lag <= hi; lag++)
    if (ac[lag] > ac[best]) best = lag;
  const double den = ac[best - 1] - 2 * ac[best] + ac[best + 1];
  const double shift = den < 0 ? 0.5 * (ac[best - 1] - ac[best + 1]) / den : 0;
  return (static_cast<double>(best) + shift) * spacing;
}

double largestSecondDifference(const audio& a, size_t from, size_t to) {
  double most = 0;
  for (const std::vector<float>* side : {&a.l, &a.r})
    for (size_t i = std::max<size_t>(from, 2); i < std::min(to, side->size()); i++)
      most = std::max(most, std::abs(static_cast<double>((*side)[i]) - 2.0 * (*side)[i - 1] + (*side)[i - 2]));
  return most;
}

bool allFinite(const audio& a) {
  for (size_t i = 0; i < a.frames(); i++)
    if (!std::isfinite(a.l[i]) || !std::isfinite(a.r[i])) return false;
  return true;
}

std::vector<std::string> shippedEffects() {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  const fs::path root = fs::path(checkoutRoot()) / "effects";
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      names.push_back(fs::relative(entry.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

liveChain::liveChain(int rate, const std::string& root) : rate_(rate) {
  hostInit(&host_);
  setRootDir(&host_, root.empty() ? checkoutRoot() : root);
  setAudioFormat(&host_, rate, 2, 33);
  // offlineRender is set before any effect is loaded or any block runs.
  host_.offlineRender = 1;
}

liveChain::~liveChain() { hostDestroy(&host_); }

effectInstance* liveChain::add(const std::string& effect) {
  // The status text is cleared first, so that any text left after loading comes from this effect
  // alone.
  host_.statusText[0] = 0;
  effectInstance* fx = loadEffect(&host_, effect, nullptr, false, nullptr);
  if (!fx) {
    ADD_FAILURE() << effect << ": " << host_.statusText;
    return nullptr;
  }
  // A load that succeeds must also leave no status message, such as a warning.
  EXPECT_STREQ(host_.statusText, "") << effect;
  queueInsert(&host_, queueLength(&host_), fx);
  return fx;
}

audio liveChain::process(const audio& in, int trigger, int block) {
  audio out = in;
  std::vector<float> buf;
  // The last block may be shorter than block when the length is not a multiple of it.
  for (size_t at = 0; at < in.frames(); at += static_cast<size_t>(block)) {
    const size_t n = std::min(static_cast<size_t>(block), in.frames() - at);
    buf.resize(2 * n);
    for (size_t i = 0; i < n; i++) {
      buf[2 * i] = in.l[at + i];
      buf[2 * i + 1] = in.r[at + i];
    }
    // The trigger goes only with the first block of this call; later blocks run without it.
    if (at == 0) host_.triggerPending = trigger;
    // processBlock works in place on interleaved stereo and takes the size in bytes: 2 * n floats.
    processBlock(&host_, buf.data(), static_cast<int>(buf.size() * sizeof(float)));
    for (size_t i = 0; i < n; i++) {
      out.l[at + i] = buf[2 * i];
      out.r[at + i] = buf[2 * i + 1];
    }
  }
  out.rate = rate_;
  return out;
}

// Effect and slider numbers count from 1; the result is NaN when the effect or the slider's
// variable is missing.
double liveChain::slider(int effect, int k) const {
  effectInstance* fx = queueAt(&host_, effect - 1);
  return fx && fx->sliders[k - 1].variable ? *fx->sliders[k - 1].variable : NAN;
}

void liveChain::setSlider(int effect, int k, double value) {
  effectInstance* fx = queueAt(&host_, effect - 1);
  if (!fx || !fx->sliders[k - 1].variable) {
    ADD_FAILURE() << "no slider " << effect << "." << k;
    return;
  }
  *fx->sliders[k - 1].variable = value;
  // The variable is written first, then the change is announced with a bit mask in which slider k
  // is bit k-1, e.g. slider 3 is mask 4.
  applySliderChange(fx, 1 << (k - 1));
}

}  // namespace fx
