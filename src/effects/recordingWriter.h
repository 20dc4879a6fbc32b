// The open recording: a ring of converted audio between the audio thread
// and a writer thread that owns the file. The audio thread only copies
// samples into the ring (no file I/O, no allocation, no lock), so a slow
// disk can never stall the sound; the writer thread empties the ring into
// the file and refreshes the header about once a second, so even a take cut
// off by a crash stays readable up to its last second.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "effects/wavFile.h"

// Converts bytes of interleaved audio in format bps (16, 24, 32, or 33 for
// float) into recorded samples at out; returns the bytes written there
// (half of bytes for float, else bytes). out must not overlap chunk.
std::size_t convertForRecording(const unsigned char* chunk, std::size_t bytes, int bps, unsigned char* out);

struct recordingResult {
  std::uint64_t length = 0;      // bytes in the file, header included
  std::uint64_t lostFrames = 0;  // dropped because the ring was full
  bool limitReached = false;     // stopped taking audio at the size limit
  bool writeFailed = false;      // a write to the file failed
  int error = 0;                 // errno of the failed write
  std::string path;              // the file, for messages
};

class recordingWriter {
 public:
  // Takes over file, which is positioned at its end, length bytes from its
  // start (the header's 44 bytes included). Audio arrives in format
  // srate/nch/bps. The ring holds ringBytes of recorded audio; maxLength is
  // the file length the recording must not pass. Starts the writer thread;
  // throws std::bad_alloc or std::system_error when it cannot.
  recordingWriter(std::FILE* file, std::uint64_t length, int srate, int nch, int bps, std::size_t ringBytes,
                  std::uint64_t maxLength = kMaxRecordingLength);
  ~recordingWriter();
  recordingWriter(const recordingWriter&) = delete;
  recordingWriter& operator=(const recordingWriter&) = delete;

  // Audio thread: converts bytes of interleaved audio into the ring, whole
  // frames only. Frames that do not fit are counted as lost; once the size
  // limit is met, nothing more is taken.
  void push(const unsigned char* chunk, std::size_t bytes);
  // The recording has taken all the audio the size limit allows.
  bool limitReached() const { return full_.load(std::memory_order_relaxed); }
  // A write failed (a full disk): the take ends with what reached the file.
  bool writeFailed() const { return failed_.load(std::memory_order_relaxed) != 0; }
  // The file's path, named in the messages about it.
  void setPath(std::string path) { path_ = std::move(path); }

  // Writes what the ring still holds, then the final header; syncs and
  // closes the file. Only the first call does anything.
  recordingResult finish();

 private:
  void run();
  bool writeOut(std::uint64_t from, std::uint64_t to);
  void failWrite(int error);
  void writeHeader(std::uint64_t length);

  std::FILE* file_;
  const int srate_, nch_, bps_;
  const int inFrameBytes_, outFrameBytes_;
  const std::uint64_t maxLength_;
  std::vector<unsigned char> ring_;

  // Producer side: the total bytes ever put into the ring, and the file
  // length the recording will have once they are written.
  std::atomic<std::uint64_t> written_{0};
  std::uint64_t accepted_;
  std::atomic<std::uint64_t> lostFrames_{0};
  std::atomic<bool> full_{false};

  // Consumer side: the total bytes ever taken out of the ring.
  std::atomic<std::uint64_t> read_{0};
  const std::uint64_t startLength_;
  std::uint64_t fileLength_;
  bool writeFailed_ = false;
  // errno of the first failed write, seen by the interface's pass.
  std::atomic<int> failed_{0};
  std::string path_;

  std::mutex wake_;
  std::condition_variable wakeUp_;
  bool stopping_ = false;
  bool finished_ = false;
  std::thread thread_;
};
