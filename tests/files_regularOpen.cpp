// Opening files a user can name: only regular files are read or written,
// the open never waits on a FIFO or a device, and a failure says why.
// Every reader of such files is tried with a FIFO that nobody writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "effects/effectHost.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/fileSlot.h"
#include "effects/lastPreset.h"
#include "effects/wavFile.h"
#include "midi/midiMap.h"

namespace {

namespace fs = std::filesystem;

// Opens the other end of a FIFO if the code under test is still inside an
// open after a few seconds, so that a blocking open fails the test (it
// then sees the FIFO opened) instead of hanging it.
class fifoRescue {
 public:
  explicit fifoRescue(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
  ~fifoRescue() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  bool rescued() const { return rescued_; }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) return;
    rescued_ = true;
    const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (fd >= 0) close(fd);
  }
  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool rescued_ = false;
  std::thread thread_;
};

class RegularOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_regular_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::ofstream(dir + "/plain") << "text";
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.wav").c_str(), 0600), 0);
    fs::create_directory(dir + "/dir");
    fs::create_symlink(dir + "/plain", dir + "/link");
    fs::create_symlink(dir + "/pipe", dir + "/pipelink");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

std::string readAll(std::FILE* f) {
  std::string text;
  char piece[64];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) text.append(piece, n);
  return text;
}

TEST_F(RegularOpen, OnlyRegularFilesOpenAndNothingWaits) {
  struct openCase {
    std::string name;
    openFor use;
    std::string reason;  // empty: opens
  };
  const openCase cases[] = {
      {"plain", openFor::reading, ""},
      {"link", openFor::reading, ""},
      {"missing", openFor::reading, "No such file or directory"},
      {"pipe", openFor::reading, "not a regular file"},
      {"pipe", openFor::writing, "not a regular file"},
      {"pipe", openFor::updating, "not a regular file"},
      {"pipelink", openFor::reading, "not a regular file"},
      {"dir", openFor::reading, "not a regular file"},
      {"dir", openFor::writing, "not a regular file"},
      {"/dev/null", openFor::reading, "not a regular file"},
      {"/dev/null", openFor::writing, "not a regular file"},
      {"/dev/zero", openFor::reading, "not a regular file"},
      {"no/such/dir", openFor::writing, "No such file or directory"},
  };
  for (const openCase& c : cases) {
    const std::string path = c.name[0] == '/' ? c.name : dir + "/" + c.name;
    fifoRescue rescue(dir + "/pipe");
    int error = 0;
    fileHandle f = openRegularFile(path, c.use, &error);
    EXPECT_FALSE(rescue.rescued()) << c.name << ": the open waited for the FIFO's other end";
    EXPECT_EQ(f != nullptr, c.reason.empty()) << c.name;
    if (!c.reason.empty()) {
      EXPECT_EQ(fileErrorText(error), c.reason) << c.name;
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir + "/pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(RegularOpen, WritingTruncatesUpdatingKeepsAndReadsAreBlocking) {
  {
    fileHandle f = openRegularFile(dir + "/plain", openFor::updating);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f.get()), "text");
    // O_NONBLOCK is gone once the file is known to be regular.
    EXPECT_EQ(fcntl(fileno(f.get()), F_GETFL) & O_NONBLOCK, 0);
  }
  {
    fileHandle f = openRegularFile(dir + "/link", openFor::writing);
    ASSERT_NE(f, nullptr);
    std::fputs("new", f.get());
  }
  EXPECT_TRUE(fs::is_symlink(dir + "/link"));
  fileHandle f = openRegularFile(dir + "/plain");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readAll(f.get()), "new");
  EXPECT_NE(openRegularFile(dir + "/created", openFor::writing), nullptr);
  EXPECT_TRUE(fs::is_regular_file(dir + "/created"));
}

TEST_F(RegularOpen, AnUnreadableFileSaysPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fs::permissions(dir + "/plain", fs::perms::none);
  int error = 0;
  EXPECT_EQ(openRegularFile(dir + "/plain", openFor::reading, &error), nullptr);
  EXPECT_EQ(fileErrorText(error), "Permission denied");
}

// The readers of files that a user names, each given a FIFO: a data file a
// slider picked (opened on the audio thread), the MIDI map, -infile.
TEST_F(RegularOpen, EveryReaderRefusesAFifoWithoutWaiting) {
  {
    fifoRescue rescue(dir + "/pipe.wav");
    fileSlot slot;
    EXPECT_EQ(fileSlotOpen(&slot, (dir + "/pipe.wav").c_str(), kOpenDetect), 0);
    EXPECT_EQ(fileSlotOpen(&slot, (dir + "/pipe.wav").c_str(), kOpenWrite), 0);
    EXPECT_FALSE(rescue.rescued()) << "file slot";
    fileSlotClose(&slot);
  }
  {
    fifoRescue rescue(dir + "/pipe");
    const midiMapFile map = loadMidiMap(dir + "/pipe");
    EXPECT_FALSE(rescue.rescued()) << "MIDI map";
    EXPECT_FALSE(map.readable);
    EXPECT_EQ(map.problem, "Cannot read MIDI map '" + dir + "/pipe': not a regular file");
  }
  {
    fifoRescue rescue(dir + "/pipe.wav");
    wavData data;
    std::string error;
    EXPECT_FALSE(readWavFile(dir + "/pipe.wav", &data, &error));
    EXPECT_FALSE(rescue.rescued()) << "-infile";
    EXPECT_EQ(error, "cannot open " + dir + "/pipe.wav: not a regular file");
  }
  {
    fifoRescue rescue(dir + "/pipe.wav");
    wavInput reader;
    EXPECT_EQ(openWavInput(reader, dir + "/pipe.wav"), "not a regular file");
    EXPECT_FALSE(rescue.rescued()) << "render input";
  }
  const midiMapFile missing = loadMidiMap(dir + "/none");
  EXPECT_TRUE(missing.readable);
  EXPECT_EQ(missing.problem, "");
}

TEST(ControlCharacters, AreFoundInNames) {
  const std::pair<const char*, bool> cases[] = {
      {"take1", false}, {"a b.wav", false}, {"caf\xc3\xa9", false}, {"", false},
      {"a\tb", true},   {"a\nb", true},     {"\r", true},             {"del\x7f", true}, {"\x1b[31m", true},
  };
  for (const auto& [name, has] : cases) EXPECT_EQ(hasControlCharacter(name), has) << name;
}

class LastPresetFile : public RegularOpen {
 protected:
  void SetUp() override {
    RegularOpen::SetUp();
    hostInit(&host);
    setRootDir(&host, dir);
  }
  void TearDown() override {
    hostDestroy(&host);
    RegularOpen::TearDown();
  }
  effectHost host;
};

// A file longer than two bytes is ignored at start; the next save writes
// the file whole again instead of its first two bytes.
TEST_F(LastPresetFile, ALongFileIsRepairedByTheNextSave) {
  std::ofstream(host.lastPresetPath) << "\x01\x02garbage";
  int bank = -1, slot = -1;
  EXPECT_FALSE(readLastPreset(host.lastPresetPath, &bank, &slot));
  saveLastPreset(&host, 3, 42);
  EXPECT_EQ(fs::file_size(host.lastPresetPath), 2u);
  ASSERT_TRUE(readLastPreset(host.lastPresetPath, &bank, &slot));
  EXPECT_EQ(bank, 3);
  EXPECT_EQ(slot, 42);
  EXPECT_STREQ(host.statusText, "");
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".last_preset."), std::string::npos) << "temporary file left";
}

TEST_F(LastPresetFile, AFailedSaveSaysWhichFileAndWhy) {
  host.lastPresetPath = dir + "/gone/last_preset";
  saveLastPreset(&host, 0, 1);
  EXPECT_EQ(std::string(host.statusText), "Cannot write " + dir + "/gone/last_preset: No such file or directory");
  EXPECT_EQ(host.redrawPending, 1);
  // A FIFO in its place is neither read nor waited on.
  ASSERT_EQ(mkfifo((dir + "/fifo_last").c_str(), 0600), 0);
  fifoRescue rescue(dir + "/fifo_last");
  int bank = -1, slot = -1;
  EXPECT_FALSE(readLastPreset(dir + "/fifo_last", &bank, &slot));
  EXPECT_FALSE(rescue.rescued());
}

}  // namespace
