// Recording what is heard: the WAV header, file names, the writer thread
// with its ring (overflow, the size limit), starting, stopping, appending
// and the final header at shutdown.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/processBlock.h"
#include "app/recording.h"
#include "effects/recordingWriter.h"
#include "effects/effectHost.h"
#include "effects/wavFile.h"
#include "tests/allocationCounter.h"
#include "ui/memoryScreen.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"

namespace {

namespace fs = std::filesystem;

// The top byte is widened to uint32 before its shift, so values of 0x80 and up do not shift into
// the sign bit of an int.
std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A file that cannot be opened yields an empty vector, since the stream iterator then starts at
// its end.
std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// One expected header: the whole-file length given to recordingHeader and the format, then the
// fields it must write, which are the RIFF size (length − 8), byte rate, block align, bits and
// data size (length − 44).
struct headerCase {
  std::uint64_t length;
  int srate, nch, bps;
  std::uint32_t riff, byteRate;
  std::uint16_t blockAlign, bits;
  std::uint32_t data;
};

// First row: 176444 bytes give RIFF 176436 and data 176400, and 44100 × 2 × 2 = 176400 bytes a
// second. Float (33) is written as 16 bits, so stereo at 48000 has block align 4 and byte rate
// 192000. A length under 44 gives data 0 and RIFF 36; at kMaxRecordingLength the RIFF size is at
// its 32-bit maximum.
TEST(RecordingHeader, FieldsForEachFormat) {
  const headerCase cases[] = {
      {176444, 44100, 2, 16, 176436, 176400, 4, 16, 176400},
      {44 + 4800, 48000, 2, 33, 4836, 192000, 4, 16, 4800},  // float is recorded as 16 bits
      {44 + 4800, 48000, 1, 33, 4836, 96000, 2, 16, 4800},
      {44 + 600, 8000, 1, 24, 636, 24000, 3, 24, 600},
      {44 + 800, 22050, 2, 32, 836, 176400, 8, 32, 800},
      {10, 44100, 2, 16, 36, 176400, 4, 16, 0},  // shorter than a header: an empty take
      {kMaxRecordingLength, 48000, 2, 16, 0xFFFFFFFFu, 192000, 4, 16, 0xFFFFFFFFu - 36},
  };
  for (const headerCase& c : cases) {
    const auto h = recordingHeader(c.length, c.srate, c.nch, c.bps);
    SCOPED_TRACE(testing::Message() << c.length << " " << c.srate << "/" << c.nch << "/" << c.bps);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()), 4), "RIFF");
    EXPECT_EQ(le32(&h[4]), c.riff);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[8]), 8), "WAVEfmt ");
    // Every case has a 16-byte fmt body and format tag 1, whatever the input format.
    EXPECT_EQ(le32(&h[16]), 16u);
    EXPECT_EQ(le16(&h[20]), 1);
    EXPECT_EQ(le16(&h[22]), c.nch);
    EXPECT_EQ(le32(&h[24]), static_cast<std::uint32_t>(c.srate));
    EXPECT_EQ(le32(&h[28]), c.byteRate);
    EXPECT_EQ(le16(&h[32]), c.blockAlign);
    EXPECT_EQ(le16(&h[34]), c.bits);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[36]), 4), "data");
    EXPECT_EQ(le32(&h[40]), c.data);
  }
}

// The suffix test ignores case and needs the dot ("wav" and "x.wa" still get ".wav"); a leading
// "+" is left in the name here.
TEST(RecordingName, WavIsAppendedUnlessPresent) {
  const std::pair<const char*, const char*> cases[] = {
      {"take1", "take1.wav"}, {"take1.WAV", "take1.WAV"}, {"abc", "abc.wav"}, {"wav", "wav.wav"},
      {".wav", ".wav"},       {"x.wa", "x.wa.wav"},      {"+take1", "+take1.wav"}, {"+t.Wav", "+t.Wav"},
      {"a b", "a b.wav"},
  };
  for (auto [typed, want] : cases) EXPECT_EQ(recordingFileName(typed), want) << typed;
}

// The fields read as length, lost frames, limit reached, write failed, an errno value and the
// path; the errno is shown as its system text, and lost frames follow a failure after a comma.
TEST(RecordingStopMessage, SaysWhatHappened) {
  const std::pair<recordingResult, const char*> cases[] = {
      {{176444, 0, false, false, 0, ""}, "Ended file write (176444 bytes)!"},
      {{5000000000ull, 0, false, false, 0, ""}, "Ended file write (5000000000 bytes)!"},
      {{4000, 256, false, false, 0, ""}, "Ended file write (4000 bytes)! 256 frames lost (the disk was too slow)"},
      {{4294967300ull, 0, true, false, 0, ""}, "Ended file write at the 4 GB limit of WAV files (4294967300 bytes)!"},
      {{100, 0, false, true, 28, "/r/t.wav"}, "Ended file write (100 bytes)! Writing /r/t.wav failed: No space left on device"},
      {{100, 3, false, true, 5, "/r/t.wav"},
       "Ended file write (100 bytes)! Writing /r/t.wav failed: Input/output error, 3 frames lost (the disk was too slow)"},
  };
  for (const auto& [result, want] : cases) EXPECT_EQ(recordingStopMessage(result), want);
}

// A file with a 44-byte placeholder, as a recording starts.
struct takeFile {
  // The placeholder is written and the FILE left open to be handed to a recordingWriter; the
  // destructor only removes the path.
  takeFile() {
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    const unsigned char zeros[44] = {};
    std::fwrite(zeros, 1, sizeof zeros, f);
    file = f;
  }
  ~takeFile() { fs::remove(path); }
  // The process id keeps concurrent test runs from sharing a file.
  std::string path = fs::temp_directory_path() / ("qvtake" + std::to_string(getpid()) + ".wav");
  std::FILE* file;
};

// Interleaved stereo samples that step by 7 and wrap in int16, so each one differs from its
// neighbours and memcmp catches any misplaced bytes.
std::vector<int16_t> ramp(int frames) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<int16_t>(i * 7 - 3000);
  return v;
}

// The writer takes the FILE, the current file length, rate, channels, bits, a ring size in bytes
// and an optional length limit; 400 bytes of ring are 100 frames of 4 bytes.
TEST(RecordingWriter, AFullRingLosesWholeFramesAndCountsThem) {
  takeFile take;
  // A ring of 100 frames and a push of 250 at once: the writer cannot have
  // emptied it in between.
  recordingWriter writer(take.file, 44, 48000, 2, 16, 400);
  const std::vector<int16_t> audio = ramp(250);
  // 250 frames are 500 samples, 1000 bytes: 100 frames fit and the other 150 are counted as lost,
  // not cut into part frames.
  writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
  const recordingResult r = writer.finish();
  EXPECT_EQ(r.lostFrames, 150u);
  EXPECT_FALSE(r.limitReached);
  EXPECT_EQ(r.length, 44u + 400u);
  const std::vector<unsigned char> bytes = fileBytes(take.path);
  ASSERT_EQ(bytes.size(), 444u);
  EXPECT_EQ(le32(&bytes[40]), 400u);
  EXPECT_EQ(std::memcmp(&bytes[44], audio.data(), 400), 0);
}

// 300 frames × 4 bytes give 1200 data bytes and a RIFF size of 1236; the loop waits at most 100 ×
// 50 ms for the header to catch up.
TEST(RecordingWriter, TheHeaderOnDiskFollowsTheTakeWhileItRuns) {
  takeFile take;
  recordingWriter writer(take.file, 44, 48000, 2, 16, 1 << 16);
  const std::vector<int16_t> audio = ramp(300);
  writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
  // Within about a second the header describes what was written, so a take
  // cut off by a crash is still readable.
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 100; i++) {
    bytes = fileBytes(take.path);
    if (bytes.size() >= 44 && le32(&bytes[40]) == 1200) break;
    usleep(50000);
  }
  ASSERT_EQ(bytes.size(), 1244u);
  EXPECT_EQ(le32(&bytes[4]), 1236u);
  EXPECT_EQ(le32(&bytes[40]), 1200u);
  EXPECT_EQ(writer.finish().length, 1244u);
}

TEST(RecordingWriter, StopsAtTheLastWholeFrameBeforeTheLimit) {
  takeFile take;
  // Room for 10 frames and 2 bytes: the eleventh frame does not fit.
  recordingWriter writer(take.file, 44, 48000, 2, 16, 1 << 16, 44 + 40 + 2);
  const std::vector<int16_t> audio = ramp(7);
  writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
  EXPECT_FALSE(writer.limitReached());
  writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
  EXPECT_TRUE(writer.limitReached());
  writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
  const recordingResult r = writer.finish();
  EXPECT_TRUE(r.limitReached);
  EXPECT_EQ(r.lostFrames, 0u);
  EXPECT_EQ(r.length, 84u);
  const std::vector<unsigned char> bytes = fileBytes(take.path);
  ASSERT_EQ(bytes.size(), 84u);
  EXPECT_EQ(le32(&bytes[4]), 76u);
  EXPECT_EQ(le32(&bytes[40]), 40u);
}

TEST(RecordingWriter, TheRealLimitLeavesSizesThatFitTheHeader) {
  takeFile take;
  // The writer counts from the length it is given, so a file said to be
  // 10 bytes short of the limit takes two more 4-byte frames.
  recordingWriter writer(take.file, kMaxRecordingLength - 10, 48000, 2, 16, 1 << 16);
  const std::vector<int16_t> audio = ramp(5);
  writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
  EXPECT_TRUE(writer.limitReached());
  EXPECT_EQ(writer.finish().length, 44u + 8u);
  // A file already past the limit takes nothing.
  takeFile other;
  // A starting length already past the limit sets limitReached before any push, and the push
  // writes nothing.
  recordingWriter full(other.file, kMaxRecordingLength + 1, 48000, 2, 16, 1 << 16);
  EXPECT_TRUE(full.limitReached());
  full.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
  EXPECT_EQ(full.finish().length, 44u);
}

// A host recording into a fresh root directory, with the in-memory screen
// for the keyboard pass.
class RecordingTake : public ::testing::Test {
 protected:
  // The host is initialised before its UI state, and root and the 44100/2/16 format are set before
  // any take starts; the screen is attached so uiStep can draw.
  void SetUp() override {
    hostInit(&host);
    uiStateOpen(&host);
    fs::create_directories(root);
    setRootDir(&host, root);
    setAudioFormat(&host, 44100, 2, 16);
    host.uiActive = 1;
    host.ui->screen = &screen;
  }
  // Teardown runs in reverse: UI state closed before the host is destroyed, then the take
  // directory removed.
  void TearDown() override {
    uiStateClose(&host);
    hostDestroy(&host);
    fs::remove_all(root);
  }
  // The count passed is in bytes, two per int16 sample.
  void process(std::vector<int16_t>& audio) {
    processBlock(&host, audio.data(), static_cast<int>(audio.size() * 2));
  }
  std::string root = fs::temp_directory_path() / ("qvrecord" + std::to_string(getpid()));
  memoryScreen screen{24, 80};
  effectHost host;
};

// 10 blocks of 4410 frames make 44100 frames, one second at 44100 Hz: 176400 data bytes plus the
// 44-byte header.
TEST_F(RecordingTake, OneSecondMakesTheFileTheHeaderDescribes) {
  startRecording(&host, "take1");
  EXPECT_STREQ(host.statusText, "Saving to file... Hit W again to stop");
  ASSERT_NE(host.writeoutFile, nullptr);
  std::vector<int16_t> audio = ramp(4410);
  for (int i = 0; i < 10; i++) process(audio);
  stopRecording(&host);
  EXPECT_EQ(host.writeoutFile, nullptr);
  EXPECT_STREQ(host.statusText, "Ended file write (176444 bytes)!");
  const std::vector<unsigned char> bytes = fileBytes(root + "/take1.wav");
  ASSERT_EQ(bytes.size(), 176444u);
  EXPECT_EQ(le32(&bytes[4]), 176436u);
  EXPECT_EQ(le32(&bytes[40]), 176400u);
  EXPECT_EQ(std::memcmp(&bytes[44], audio.data(), audio.size() * 2), 0);
}

// In bytes, 0.5 and −0.5 become 0x4000 and 0xC000, 1.5 is clipped to 0x7FFF and −1.0 gives 0x8000;
// 4 samples are 8 bytes, 52 with the header, and a name already ending in ".WAV" is kept as typed.
TEST_F(RecordingTake, FloatAudioIsRecordedAs16Bits) {
  setAudioFormat(&host, 48000, 2, 33);
  startRecording(&host, "f.WAV");
  std::vector<float> audio = {0.5f, -0.5f, 1.5f, -1.0f};
  processBlock(&host, audio.data(), static_cast<int>(audio.size() * 4));
  stopRecording(&host);
  const std::vector<unsigned char> bytes = fileBytes(root + "/f.WAV");
  ASSERT_EQ(bytes.size(), 52u);
  EXPECT_EQ(le16(&bytes[32]), 4);
  EXPECT_EQ(le16(&bytes[34]), 16);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 44, bytes.end()),
            std::vector<unsigned char>({0x00, 0x40, 0x00, 0xc0, 0xff, 0x7f, 0x00, 0x80}));
}

// "+jam" creates jam.wav with 100 frames (400 bytes); "+jam.wav" appends 50 frames (200 bytes), so
// the header says 600 and the file is 644 bytes.
TEST_F(RecordingTake, PlusAppendsToAnExistingTakeOrCreatesIt) {
  std::vector<int16_t> first = ramp(100), second = ramp(50);
  startRecording(&host, "+jam");  // not there yet: created
  process(first);
  stopRecording(&host);
  startRecording(&host, "+jam.wav");
  process(second);
  stopRecording(&host);
  EXPECT_STREQ(host.statusText, "Ended file write (644 bytes)!");
  const std::vector<unsigned char> bytes = fileBytes(root + "/jam.wav");
  ASSERT_EQ(bytes.size(), 644u);
  EXPECT_EQ(le32(&bytes[40]), 600u);
  EXPECT_EQ(std::memcmp(&bytes[44], first.data(), 400), 0);
  EXPECT_EQ(std::memcmp(&bytes[444], second.data(), 200), 0);
  // Without "+" the take starts over.
  startRecording(&host, "jam");
  stopRecording(&host);
  EXPECT_EQ(fs::file_size(root + "/jam.wav"), 44u);
}

// A blank name is refused before any file is touched.
TEST_F(RecordingTake, NamesThatCannotBeRecordedTo) {
  startRecording(&host, "");
  EXPECT_STREQ(host.statusText, "Writing canceled with blank entry");
  fs::create_directories(root + "/adir.wav");
  ASSERT_EQ(mkfifo((root + "/pipe.wav").c_str(), 0600), 0);
  // Each failure names the file and the reason; nothing is left behind.
  const std::pair<const char*, std::string> cases[] = {
      {"adir", "Error opening output file " + root + "/adir.wav: not a regular file"},
      {"pipe", "Error opening output file " + root + "/pipe.wav: not a regular file"},  // would block
      {"+pipe", "Error opening output file " + root + "/pipe.wav: not a regular file"},
      {"no/such/dir/take", "Error opening output file " + root + "/no/such/dir/take.wav: No such file or directory"},
      {"tab\there", "Writing canceled: Names cannot hold control characters (tabs, line feeds)"},
      {"new\vline", "Writing canceled: Names cannot hold control characters (tabs, line feeds)"},
  };
  // Each refusal leaves no writer and sets the status text to the file and the reason.
  for (const auto& [typed, want] : cases) {
    startRecording(&host, typed);
    EXPECT_EQ(host.statusText, want) << typed;
    EXPECT_EQ(host.writeoutFile, nullptr) << typed;
  }
  // The control-character name is refused before a file is made, and the fifo and directory are
  // left as they were.
  EXPECT_FALSE(fs::exists(root + "/tab\there.wav"));
  EXPECT_TRUE(fs::is_fifo(root + "/pipe.wav"));
  EXPECT_TRUE(fs::is_directory(root + "/adir.wav"));
}

// /dev/full fails every write with ENOSPC, as a disk filled to the brim
// does: the take ends at once, says why, and its header matches the file.
TEST(RecordingWriter, AFullDiskEndsTheTakeAndSaysWhy) {
  std::FILE* full = std::fopen("/dev/full", "r+b");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Unbuffered, so each write reaches the device and fails at once rather than waiting in a stdio
  // buffer.
  std::setvbuf(full, nullptr, _IONBF, 0);
  recordingWriter writer(full, 44, 44100, 2, 16, 1 << 16);
  writer.setPath("/media/take.wav");
  std::vector<int16_t> audio = ramp(441);
  // Up to 200 pushes with 5 ms pauses, about a second, give the writer thread time to meet the
  // failure.
  for (int i = 0; i < 200 && !writer.writeFailed(); i++) {
    writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(writer.writeFailed());
  const recordingResult result = writer.finish();
  EXPECT_TRUE(result.writeFailed);
  EXPECT_EQ(result.error, ENOSPC);
  EXPECT_EQ(result.lostFrames, 0u) << "a full disk is not a slow one";
  EXPECT_EQ(recordingStopMessage(result).find("Writing /media/take.wav failed: No space left on device") != std::string::npos,
            true)
      << recordingStopMessage(result);
  EXPECT_EQ(recordingStopMessage(result).find("too slow"), std::string::npos);
}

// Destroying the host while a take runs finishes it: 1000 frames give 4000 data bytes and a
// matching header.
TEST_F(RecordingTake, AShutdownWritesTheFinalHeader) {
  startRecording(&host, "left");
  std::vector<int16_t> audio = ramp(1000);
  process(audio);
  uiStateClose(&host);
  hostDestroy(&host);
  const std::vector<unsigned char> bytes = fileBytes(root + "/left.wav");
  ASSERT_EQ(bytes.size(), 4044u);
  EXPECT_EQ(le32(&bytes[4]), 4036u);
  EXPECT_EQ(le32(&bytes[40]), 4000u);
}

TEST_F(RecordingTake, TheKeyboardPassClosesATakeAtTheLimit) {
  takeFile take;
  // The limit of 444 bytes leaves room for 100 frames; 150 are processed, so the limit is reached
  // before uiStep runs. The message names the 4 GB limit even for this small one.
  host.writeoutFile = new recordingWriter(take.file, 44, 44100, 2, 16, 1 << 16, 44 + 400);
  std::vector<int16_t> audio = ramp(150);
  process(audio);
  uiStep(&host, 1);
  EXPECT_EQ(host.writeoutFile, nullptr);
  EXPECT_STREQ(host.statusText, "Ended file write at the 4 GB limit of WAV files (444 bytes)!");
  EXPECT_EQ(screen.textAt(21), host.statusText);  // the main screen shows it
}

TEST_F(RecordingTake, FeedingTheRecordingDoesNotAllocate) {
#if QV_COUNT_ALLOCATIONS
  // The first block is processed outside the count; the file size then covers all 51 blocks of
  // 4096 frames at 4 bytes each.
  startRecording(&host, "quiet");
  std::vector<int16_t> audio = ramp(4096);
  process(audio);
  const long before = allocationCount.load();
  for (int i = 0; i < 50; i++) process(audio);
  EXPECT_EQ(allocationCount.load() - before, 0);
  stopRecording(&host);
  EXPECT_EQ(fs::file_size(root + "/quiet.wav"), 44u + 51u * 4096u * 4u);
#else
  GTEST_SKIP() << "operator new belongs to the sanitizer runtime in this build";
#endif
}

}  // namespace
