// A streamer whose Read hands out the audio of a WAV file and whose Write
// stores the processed audio in another, for offline rendering. Buffers are
// in the host's layout (machine byte order), whole frames only.
#pragma once

#include <string>

#include "effects/wavFile.h"

class fileStreamer {
 public:
  // Opens the input; returns an empty string or the reason it cannot be read.
  std::string openInput(const std::string& path);
  // Creates the output in the input's format: a FIFO or a character device
  // (also through symbolic links) is written through, a regular file is
  // replaced when done (under a temporary name until then) if cp could
  // overwrite it, and anything else is refused. Returns an empty string or a
  // one-line message naming the file and the reason.
  std::string openOutput(const std::string& path);
  const wavSampleFormat& format() const { return in_.format; }
  long long totalFrames() const { return static_cast<long long>(in_.frames); }
  // Frames the input's header claims; more than totalFrames when it was cut short.
  long long framesPromised() const { return static_cast<long long>(in_.framesPromised); }
  long long framesRead() const { return static_cast<long long>(in_.frames - in_.framesLeft); }

  // Bytes placed in buffer (whole frames, at most size), 0 at the end of the
  // input, -1 on a read error.
  int Read(void* buffer, int size);
  // Appends size bytes; -1 on a write error (see lastError).
  int Write(void* buffer, int size);
  // Completes the output and gives it its real name.
  std::string finish();
  // Removes the unfinished output.
  void abandon();

  const std::string& lastError() const { return error_; }

 private:
  wavInput in_;
  wavOutput out_;
  std::string error_;
};
