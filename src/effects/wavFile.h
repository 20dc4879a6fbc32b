// RIFF/WAVE, read and written in one place: the chunk walk and the "fmt "
// chunk that every reader shares, and the four users built on them.
//  - Data files of effect code: the header of a data file and the value of
//    each stored sample (wavReadHeader, wavItemValue).
//  - The virtual file device: any PCM or float file in as stereo float
//    frames (readWavFile), stereo float frames out (wavWriter).
//  - Recordings: the 44-byte integer PCM header (recordingHeader).
//  - Offline renders: input and output streams in the host's sample layout
//    (wavInput, wavOutput).
// Every number in a WAV file is little-endian whatever the machine.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/fileHandle.h"
#include "effects/sampleFormat.h"

// Format tags of the "fmt " chunk; WAVE_FORMAT_EXTENSIBLE names the real
// one in its sub-format GUID.
enum wavFormatTag : int { kWavPcm = 1, kWavAdpcm = 2, kWavFloat = 3, kWavExtensible = 0xFFFE };

// Where a chunk's body lies in the file and the size its header declares
// (which may run past the end of the file).
struct wavChunk {
  bool found = false;
  uint64_t offset = 0;
  uint32_t size = 0;
};

// The first "fmt " and "data" chunks of a file, in whichever order.
struct wavLayout {
  wavChunk fmt, data;
};

// Checks "RIFF" size "WAVE" from the file's start and walks the chunks
// (bodies padded to an even size) until both are found, the file ends or a
// chunk runs past its end. nullptr, or why the file is no WAV file.
const char* wavWalkChunks(std::FILE* file, uint64_t fileSize, wavLayout* layout);

// What the "fmt " chunk says.
struct wavFmt {
  int formatTag = 0;          // as stored
  int sampleTag = 0;          // how samples are stored: formatTag, or the sub-format of
                              // a well-formed extensible chunk; 0 when it has none
  int subTag = 0;             // the first two bytes of an extensible sub-format GUID
  bool standardSubformat = false;  // the GUID is one of the family of the plain tags
  bool wellFormedExtension = false;  // 40 bytes or more with 22 of extension
  int channels = 0;
  uint32_t sampleRate = 0;
  int blockAlign = 0;
  int bits = 0;               // bits per sample of the container
};

// Fills *fmt from a chunk body of size bytes; false when it is shorter than
// the 16 bytes every fmt chunk has.
bool wavParseFmt(const unsigned char* body, size_t size, wavFmt* fmt);

// ---- Data files of effect code

// A data file's header as the file functions use it.
struct wavFormat {
  int sampleTag = 0;    // kWavPcm, kWavFloat or kWavAdpcm
  int isAdpcm = 0;
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;         // 8, 16, 24 or 32 PCM, 32 or 64 float, 4 ADPCM
  int blockAlign = 0;
  uint32_t items = 0;   // samples the data chunk declares (all channels)
  uint64_t dataStart = 0;
};

// Reads the header of a file of fileSize bytes. On success the file stands
// at the first data byte and the result is nullptr; otherwise it is why
// the file cannot be read as a WAV (a constant text) and the position is
// undefined. Allocates nothing.
const char* wavReadHeader(std::FILE* file, uint64_t fileSize, wavFormat* format);

// The value of one stored PCM or float sample of a data file: integers of
// 16 and 24 bits reach exactly -1 and 1 at both ends of their range, 8-bit
// is centred on 127.5, 32-bit is divided by 2^31, floats are as stored.
double wavItemValue(const unsigned char* p, int sampleTag, int bits);

// ---- The file device

struct wavData {
  int sampleRate = 0;
  int channels = 0;            // of the file; frames below are always stereo
  std::vector<float> frames;   // interleaved stereo
};

// Any PCM (8/16/24/32-bit) or float (32/64-bit) file in as stereo float
// frames. false with a reason in *error when the file is missing or not a
// WAV this reader understands. Mono is duplicated into both channels;
// channels past the second are dropped.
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
  fileHandle file_;
  int sampleRate_ = 0;
  uint64_t dataBytes_ = 0;
};

// ---- Recordings

// The 44-byte header of a recording: integer PCM, one data chunk that runs
// from byte 44 to the end of the file. Float audio is recorded as 16-bit
// integers and announced as such.
constexpr int kRecordingHeaderBytes = 44;

// The sizes in the header are 32-bit: the RIFF length (file length - 8)
// must fit, so a file can hold at most this many bytes.
constexpr std::uint64_t kMaxRecordingLength = 0xFFFFFFFFull + 8;

// Bytes of one recorded frame: nch x 2 for float, else nch x bps/8.
int recordedFrameBytes(int nch, int bps);

// The header of a recording whose file is fileLength bytes long (header
// included), for the format srate/nch/bps. Lengths below 44 count as 44.
std::array<unsigned char, kRecordingHeaderBytes> recordingHeader(std::uint64_t fileLength, int srate, int nch,
                                                                  int bps);

// ---- Offline renders: PCM 16-, 24- and 32-bit integers and 32-bit float,
// plain or WAVE_FORMAT_EXTENSIBLE, one or two channels. Sample data moves
// in the buffer layout of the rest of the program (machine byte order,
// 24-bit least significant byte first).

struct wavSampleFormat {
  int formatTag = 0;      // 1 PCM, 3 float, 0xFFFE extensible
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;  // container bits
  int blockAlign = 0;
  int bps = 0;            // the host's code (sampleFormat)
  std::vector<unsigned char> fmtChunk;  // the fmt chunk body, written back unchanged
};

struct wavInput {
  fileHandle file;
  wavSampleFormat format;
  uint64_t frames = 0;      // whole frames in the data chunk
  uint64_t framesLeft = 0;
  uint64_t framesPromised = 0;  // what the header claims; more than frames when the file is cut short
};

// Opens path and walks its header. Returns an empty string on success, else
// the reason it cannot be read ("not a WAV file", "8-bit PCM is not
// supported", ...).
std::string openWavInput(wavInput& reader, const std::string& path);
// The same on an open stream of fileSize bytes, which the reader then owns.
std::string openWavInputStream(wavInput& reader, std::FILE* file, uint64_t fileSize);
// Reads up to `frames` frames; returns the number read, -1 on a read error.
long long readWavFrames(wavInput& reader, unsigned char* buffer, long long frames);

// A WAV file written under a temporary name in the target's directory and
// renamed over the target by finishWavOutput, so that a render that fails or is
// interrupted never leaves a file that looks complete. A target that is a
// stream (a FIFO, a character device) is written through instead, in one
// pass: its header holds the planned sizes from the start.
enum class wavTarget { replace, writeThrough };

struct wavOutput {
  fileHandle file;
  std::string tempPath, finalPath;
  wavTarget target = wavTarget::replace;
  wavSampleFormat format;
  uint64_t dataBytes = 0;
  wavOutput() = default;
  wavOutput(const wavOutput&) = delete;
  wavOutput& operator=(const wavOutput&) = delete;
  ~wavOutput();  // abandons an unfinished file
};

// Each returns an empty string on success or the reason of the failure.
// With wavTarget::replace, path is the file to replace (symbolic links
// already followed); the temporary file takes its permission bits.
std::string createWavOutput(wavOutput& writer, const std::string& path, const wavSampleFormat& format,
                      uint64_t frames, wavTarget target = wavTarget::replace);
std::string writeWavFrames(wavOutput& writer, const unsigned char* buffer, long long frames);
std::string finishWavOutput(wavOutput& writer);
// Closes and removes the temporary file; nothing is left behind.
void abandonWavOutput(wavOutput& writer);

// Converts samples between the file's little-endian order and machine order
// (a no-op on little-endian machines; 24-bit data never changes).
void swapSampleBytes(unsigned char* buffer, long long samples, int bps);
