// Synthetic impulse responses for the convolution reverb, written as
// 16-bit stereo WAV files into the directory given on the command line:
//   room.wav   0.5 s  at 48 kHz: early reflections, then a short dark tail
//   plate.wav  1.5 s  at 48 kHz: dense and bright from the first moment
//   hall.wav   1.9 s  at 24 kHz: a late onset and a long, dark decay
// Every one is decaying noise, made here from a fixed seed, so the files
// are the same on every run and free of anyone's recording.
//
// The tail is Gaussian-like noise (a sum of four uniform numbers) shaped in
// three ways: an exponential envelope sets the decay time (RT60: 60 dB in
// that many seconds); a one-pole low-pass whose corner falls with time
// makes the highs die sooner, as air and walls do; a one-pole high-pass at
// 60 Hz keeps rumble and DC out. The two channels use different noise, so
// the reverb is wide.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// xorshift64*: a small generator with a fixed sequence for a fixed seed.
struct noise {
  uint64_t s;
  explicit noise(uint64_t seed) : s(seed) {}
  double uniform() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<double>((s * 2685821657736338717ULL) >> 11) / 9007199254740992.0;
  }
  double gauss() { return uniform() + uniform() + uniform() + uniform() - 2.0; }
};

struct reflection {
  double ms, gainL, gainR;
};

struct design {
  const char* name;
  int rate;
  double seconds;
  double rt60;            // broadband decay time
  double onsetMs;         // the tail starts here ...
  double rampMs;          // ... and swells to full level over this
  double brightHz;        // low-pass corner at the start of the tail
  double darkHz;          // ... and after one RT60
  std::vector<reflection> early;
  uint64_t seed;
};

void putLe(std::FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) std::fputc(static_cast<int>(v >> (8 * i) & 0xff), f);
}

bool writeWav(const std::string& path, int rate, const std::vector<double>& l, const std::vector<double>& r) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t frames = static_cast<uint32_t>(l.size());
  const uint32_t data = frames * 4;
  std::fputs("RIFF", f);
  putLe(f, 36 + data, 4);
  std::fputs("WAVEfmt ", f);
  putLe(f, 16, 4);
  putLe(f, 1, 2);          // PCM
  putLe(f, 2, 2);          // stereo
  putLe(f, rate, 4);
  putLe(f, rate * 4, 4);
  putLe(f, 4, 2);
  putLe(f, 16, 2);
  std::fputs("data", f);
  putLe(f, data, 4);
  for (uint32_t i = 0; i < frames; i++) {
    for (double v : {l[i], r[i]}) {
      long s = std::lround(v * 32767.0);
      s = s > 32767 ? 32767 : s < -32768 ? -32768 : s;
      putLe(f, static_cast<uint32_t>(s) & 0xffff, 2);
    }
  }
  return std::fclose(f) == 0;
}

std::vector<double> tail(const design& d, noise& rng, int n) {
  std::vector<double> out(n, 0.0);
  const double fs = d.rate;
  const int onset = static_cast<int>(d.onsetMs * fs / 1000);
  const double ramp = d.rampMs * fs / 1000;
  const double hpA = std::exp(-2 * M_PI * 60 / fs);
  double lp = 0, hpX = 0, hpY = 0;
  for (int i = onset; i < n; i++) {
    const double t = (i - onset) / fs;
    // Amplitude falls 60 dB per RT60: 10^(-3 t / RT60).
    double env = std::pow(10.0, -3.0 * t / d.rt60);
    if (i - onset < ramp) env *= (i - onset) / ramp;
    // The corner glides from bright to dark, exponentially in time.
    const double corner = d.brightHz * std::pow(d.darkHz / d.brightHz, t / d.rt60);
    const double a = std::exp(-2 * M_PI * std::min(corner, 0.45 * fs) / fs);
    lp = a * lp + (1 - a) * rng.gauss();
    hpY = hpA * (hpY + lp - hpX);
    hpX = lp;
    out[i] = env * hpY;
  }
  return out;
}

bool make(const design& d, const std::string& dir) {
  const int n = static_cast<int>(d.seconds * d.rate);
  noise rngL(d.seed), rngR(d.seed * 7919 + 17);
  std::vector<double> l = tail(d, rngL, n), r = tail(d, rngR, n);
  // The low-pass takes level off the noise; bring the tail up to the
  // reflections' scale before adding them.
  double energy = 0;
  for (int i = 0; i < n; i++) energy += l[i] * l[i] + r[i] * r[i];
  const double tailScale = energy > 0 ? std::sqrt(n / energy) * 0.15 : 0;
  for (int i = 0; i < n; i++) {
    l[i] *= tailScale;
    r[i] *= tailScale;
  }
  for (const reflection& e : d.early) {
    const int at = static_cast<int>(e.ms * d.rate / 1000);
    if (at < n) {
      l[at] += e.gainL;
      r[at] += e.gainR;
    }
  }
  double peak = 0;
  for (int i = 0; i < n; i++) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
  const double norm = peak > 0 ? 0.9 / peak : 0;
  for (int i = 0; i < n; i++) {
    l[i] *= norm;
    r[i] *= norm;
  }
  const std::string path = dir + "/" + d.name;
  if (!writeWav(path, d.rate, l, r)) {
    std::fprintf(stderr, "make_impulses: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %d frames at %d Hz\n", path.c_str(), n, d.rate);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_impulses DIRECTORY\n");
    return 2;
  }
  const std::vector<design> designs = {
      {"room.wav", 48000, 0.5, 0.45, 6, 8, 9000, 2500,
       {{2.9, 0.55, 0.35}, {4.3, -0.30, 0.50}, {7.1, 0.42, -0.22}, {9.8, -0.20, 0.33},
        {12.6, 0.26, 0.18}, {15.9, -0.15, -0.24}, {21.3, 0.12, -0.16}, {27.4, -0.10, 0.09}},
       20250101},
      {"plate.wav", 48000, 1.5, 1.8, 0.5, 2, 14000, 5000, {}, 20250202},
      {"hall.wav", 24000, 1.9, 2.2, 18, 40, 7000, 1500,
       {{11.0, 0.20, 0.12}, {17.5, -0.10, 0.17}, {23.0, 0.12, -0.08}}, 20250303},
  };
  for (const design& d : designs)
    if (!make(d, argv[1])) return 1;
  return 0;
}
