// Recording what is heard: W opens a WAV file in the root directory, block
// processing hands every processed chunk to it, and the next W (or the end
// of the program) writes the final header and closes it. Samples are
// little-endian PCM on every machine; float audio is recorded as 16-bit
// integers, which is what the header announces.
#pragma once

#include <cstddef>
#include <string>

#include "effects/recordingWriter.h"

struct effectHost;

// The file name for a typed name: ".wav" is appended unless the name is
// longer than 3 characters and already ends in ".wav" (any case).
std::string recordingFileName(const std::string& typed);

// The message of a stopped recording: "Ended file write (N bytes)!", with
// what went wrong on the way when something did.
std::string recordingStopMessage(const recordingResult& result);

// The path a typed name records to, and whether recording there would
// replace an existing file (a name without "+" whose file exists).
std::string recordingPath(const effectHost* host, const std::string& typed);
bool recordingWouldReplace(const effectHost* host, const std::string& typed);

// Opens the recording named by the typed text (a leading "+" appends to an
// existing file) and reports in statusText. Runs under the host lock.
void startRecording(effectHost* host, const std::string& typed);
// Writes the rest of the audio and the final header, closes the file and
// reports in statusText. Inside a keyboard pass the host lock is released
// while the disk catches up, so the sound goes on meanwhile.
void stopRecording(effectHost* host);
// Stops a recording that has reached the size limit of its header, or
// whose file could not take more (a full disk); true when it did. Runs
// under the host lock.
bool stopEndedRecording(effectHost* host);
