// The benchmark kernels written directly in C++, same arithmetic in double as
// the effects in effects/, for timing against compiled effect code.
//   reference KERNEL IN.wav OUT.wav   KERNEL: empty biquad chorus clip
//   reference compare A.wav B.wav     prints the largest sample difference
// Input is a 32-bit float stereo WAV; the output keeps its header.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds the whole file as bytes, so writeWav writes the original header back unchanged; samples()
// points into those bytes at dataAt, where left and right floats alternate.
struct wavFile {
  std::vector<char> bytes;
  size_t dataAt = 0;   // offset of the first sample
  // Stereo frames: data bytes divided by 8, two 4-byte floats each.
  size_t frames = 0;
  double srate = 0;
  float* samples() { return reinterpret_cast<float*>(bytes.data() + dataAt); }
};

// Reads four bytes in the host's byte order; memcpy allows any alignment.
unsigned readU32(const char* p) {
  unsigned v;
  std::memcpy(&v, p, 4);
  return v;
}

// Walk the RIFF chunks to "fmt " (sample rate) and "data" (the samples).
bool readWav(const char* path, wavFile& w) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  w.bytes.resize(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  bool ok = std::fread(w.bytes.data(), 1, w.bytes.size(), f) == w.bytes.size();
  std::fclose(f);
  // Chunks start after the 12-byte RIFF/WAVE header, and each has a 4-byte id and a 4-byte length;
  // the loop stops when no full chunk header remains.
  for (size_t at = 12; ok && at + 8 <= w.bytes.size();) {
    const char* c = w.bytes.data() + at;
    size_t len = readU32(c + 4);
    // The sample rate sits 4 bytes into the fmt body, 12 from the chunk start.
    if (!std::memcmp(c, "fmt ", 4)) w.srate = readU32(c + 12);
    if (!std::memcmp(c, "data", 4)) {
      w.dataAt = at + 8;
      // The length is clamped to the bytes present, so with len 8000 but only 4004 bytes left,
      // frames is 500.
      w.frames = std::min(len, w.bytes.size() - w.dataAt) / 8;
      // The rate is zero if no fmt chunk came before data, and that counts as failure.
      return w.srate > 0;
    }
    // Odd-length chunks carry one pad byte, so len 5 advances 14 bytes.
    at += 8 + len + (len & 1);
  }
  return false;
}

bool writeWav(const char* path, const wavFile& w) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(w.bytes.data(), 1, w.bytes.size(), f) == w.bytes.size();
  // fclose is checked because buffered writes can fail only when flushed.
  return std::fclose(f) == 0 && ok;
}

void biquad(float* s, size_t frames, double srate) {
  // Low-pass at 1 kHz with Q 0.7071; dividing by a0 here keeps division out of the loop.
  const double w0 = 2 * M_PI * 1000 / srate, cw = std::cos(w0);
  const double alpha = std::sin(w0) / (2 * 0.7071), a0 = 1 + alpha;
  const double b0 = (1 - cw) / 2 / a0, b1 = (1 - cw) / a0, b2 = b0;
  const double a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
  // Four cascaded sections per channel, each with its own two state values.
  double z1[2][4] = {}, z2[2][4] = {};
  for (size_t n = 0; n < frames; ++n)
    for (int ch = 0; ch < 2; ++ch) {
      double x = s[2 * n + ch], y = 0;
      // Each section's output feeds the next, and the fourth's is stored.
      for (int k = 0; k < 4; ++k) {
        y = b0 * x + z1[ch][k];
        z1[ch][k] = b1 * x - a1 * y + z2[ch][k];
        z2[ch][k] = b2 * x - a2 * y;
        x = y;
      }
      s[2 * n + ch] = static_cast<float>(y);
    }
}

// Linear interpolation with wraparound, e.g. rp -0.25, len 4800 gives 0.25·buf[4799] +
// 0.75·buf[0].
double readDelayed(const std::vector<double>& buf, double rp) {
  const int len = static_cast<int>(buf.size());
  if (rp < 0) rp += len;
  const double i = std::floor(rp), f = rp - i;
  int i2 = static_cast<int>(i) + 1;
  if (i2 >= len) i2 = 0;
  return buf[static_cast<size_t>(i)] * (1 - f) + buf[static_cast<size_t>(i2)] * f;
}

void chorus(float* s, size_t frames, double srate) {
  // The delay of 480 ± 240 samples always stays inside 4800.
  const int len = 4800;
  std::vector<double> bufl(len), bufr(len);
  const double dph = 2 * M_PI * 0.5 / srate;
  int wp = 0;
  double ph = 0;
  for (size_t n = 0; n < frames; ++n) {
    const double l = s[2 * n], r = s[2 * n + 1];
    bufl[wp] = l;
    bufr[wp] = r;
    // The left delay follows the sine and the right the cosine, a quarter cycle apart; dry and
    // delayed are mixed half and half.
    s[2 * n] = static_cast<float>(0.5 * l + 0.5 * readDelayed(bufl, wp - (480 + 240 * std::sin(ph))));
    s[2 * n + 1] = static_cast<float>(0.5 * r + 0.5 * readDelayed(bufr, wp - (480 + 240 * std::cos(ph))));
    if (++wp >= len) wp = 0;
    ph += dph;
    if (ph >= 2 * M_PI) ph -= 2 * M_PI;
  }
}

void clip(float* s, size_t frames) {
  const double rel = 0.999, lthr = -2, ratio = 0.5, drive = 2;
  double env[2] = {};
  for (size_t n = 0; n < frames; ++n)
    for (int ch = 0; ch < 2; ++ch) {
      const double in = s[2 * n + ch];
      env[ch] = std::max(std::fabs(in), env[ch] * rel);
      // lthr is in natural-log units; env 1 gives exp(-(0+2)·0.5) ≈ 0.368. The tiny offset avoids
      // log(0) on silence.
      const double g = std::exp(-std::max(0.0, std::log(env[ch] + 0.000000001) - lthr) * ratio);
      const double x = in * g * drive;
      // Soft saturation bounded below 1 in magnitude, e.g. x 1 gives 0.5.
      s[2 * n + ch] = static_cast<float>(x / (1 + std::fabs(x)));
    }
}

// Copies stand in for the effect's spl0 = spl0 so empty still touches every sample.
void empty(float* s, size_t frames) {
  for (size_t n = 0; n < 2 * frames; ++n) {
    const double x = s[n];
    s[n] = static_cast<float>(x);
  }
}

int compare(const char* a, const char* b) {
  wavFile x, y;
  if (!readWav(a, x) || !readWav(b, y) || x.frames != y.frames) {
    std::fprintf(stderr, "cannot compare %s and %s\n", a, b);
    return 1;
  }
  double most = 0;
  // Largest absolute difference over both interleaved channels.
  for (size_t n = 0; n < 2 * x.frames; ++n)
    most = std::max(most, std::fabs(double(x.samples()[n]) - double(y.samples()[n])));
  std::printf("%.3g\n", most);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly three arguments are required, compare included.
  if (argc != 4) {
    std::fprintf(stderr, "usage: reference empty|biquad|chorus|clip|compare IN OUT\n");
    return 2;
  }
  const std::string kernel = argv[1];
  if (kernel == "compare") return compare(argv[2], argv[3]);
  wavFile w;
  if (!readWav(argv[2], w)) {
    std::fprintf(stderr, "cannot read %s as float stereo WAV\n", argv[2]);
    return 1;
  }
  float* s = w.samples();
  if (kernel == "empty") empty(s, w.frames);
  else if (kernel == "biquad") biquad(s, w.frames, w.srate);
  else if (kernel == "chorus") chorus(s, w.frames, w.srate);
  else if (kernel == "clip") clip(s, w.frames);
  else {
    std::fprintf(stderr, "unknown kernel %s\n", argv[1]);
    return 2;
  }
  // The output is the input's bytes with the samples processed in place.
  return writeWav(argv[3], w) ? 0 : 1;
}
