// The little WAV reading and writing the virtual file device needs: any
// PCM (8/16/24/32-bit) or float (32/64-bit) file in as stereo float frames,
// stereo float frames out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct wavData {
  int sampleRate = 0;
  int channels = 0;            // of the file; frames below are always stereo
  std::vector<float> frames;   // interleaved stereo
};

// false with a reason in *error when the file is missing or not a WAV this
// reader understands. Mono is duplicated into both channels; channels past
// the second are dropped.
bool readWavFile(const std::string& path, wavData* out, std::string* error);

// Stereo 32-bit float WAV, its sizes filled in when closed.
class wavWriter {
 public:
  wavWriter() = default;
  wavWriter(const wavWriter&) = delete;
  wavWriter& operator=(const wavWriter&) = delete;
  ~wavWriter() { close(); }
  bool open(const std::string& path, int sampleRate);
  void write(const float* stereo, uint32_t frames);
  void close();
  bool isOpen() const { return file_ != nullptr; }

 private:
  void writeHeader();
  FILE* file_ = nullptr;
  int sampleRate_ = 0;
  uint64_t dataBytes_ = 0;
};
