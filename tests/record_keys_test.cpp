// W on an in-memory terminal: the name prompt and its echo, the messages of
// every way out, start and stop, and the writeout lock.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/processBlock.h"
#include "effects/uiMode.h"
#include "tests/browseFixture.h"

namespace {

using browseTest::screenFixture;
namespace fs = std::filesystem;

using RecordKeys = screenFixture;

// Setting a status text first shows that opening the prompt clears it: row 21 is empty while the
// name is asked for on row 22, drawn in colour pair 2 and bold across the whole row.
TEST_F(RecordKeys, PromptEchoAndTheMessages) {
  host.statusText[0] = 'x';
  host.statusText[1] = 0;
  type("w");
  EXPECT_EQ(host.uiMode, modeWriteoutName);
  EXPECT_EQ(screen.textAt(22), "Enter filename to save to (begin with + for append):");
  EXPECT_EQ(screen.attrAt(22, 0), attrPair(2) | kAttrBold);
  EXPECT_EQ(pairOf(screen.attrAt(22, 79)), 2);
  EXPECT_EQ(screen.textAt(21), "");
  type("tak");
  // The backspace removes the "k" of "tak", so "ke1" completes "take1"; the echo starts at column
  // 53, just past the 52-character prompt and one space.
  press(keyBackspace);
  type("ke1");
  EXPECT_EQ(screen.textAt(22, 53), "take1");
  type("\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(screen.textAt(21), "Saving to file... Hit W again to stop");
  ASSERT_NE(host.writeoutFile, nullptr);
  std::vector<float> audio(2 * 1000, 0.25f);
  // The count passed is in bytes: 2000 floats make 8000 bytes, yet the take grows by 4000 bytes,
  // two per sample, giving 44 + 4000 = 4044.
  processBlock(&host, audio.data(), static_cast<int>(audio.size() * 4));
  type("W");
  EXPECT_EQ(host.writeoutFile, nullptr);
  EXPECT_EQ(screen.textAt(21), "Ended file write (4044 bytes)!");
  EXPECT_EQ(fs::file_size(root / "take1.wav"), 4044u);

  // An empty name cancels the take, with its own message, before any file is made.
  type("w\r");
  EXPECT_EQ(screen.textAt(21), "Writing canceled with blank entry");
  type("wx");
  escape();
  EXPECT_EQ(screen.textAt(21), "Writing canceled with ESC");
  type("wx");
  // Ctrl-L at the prompt cancels exactly as ESC does and gives the same message.
  press(ctrlKey('L'));
  EXPECT_EQ(screen.textAt(21), "Writing canceled with ESC");
  EXPECT_FALSE(fs::exists(root / "x.wav"));
  // The name gets ".wav" and is resolved under root; the missing directories are reported and not
  // created.
  type("wno/dir/x\r");
  EXPECT_EQ(std::string(host.statusText),
            "Error opening output file " + root.string() + "/no/dir/x.wav: No such file or directory");
  EXPECT_FALSE(fs::exists(root / "no"));
}

// A take never replaces a file unasked; "+" appends without a question.
TEST_F(RecordKeys, AnExistingTakeIsOnlyReplacedOnYes) {
  // The take is started and stopped with no audio in between, so take1.wav holds only its header
  // when the next test step begins.
  type("wtake1\rW");
  const auto firstSize = fs::file_size(root / "take1.wav");
  std::vector<float> audio(2 * 1000, 0.25f);
  // Naming a file that exists opens no writer yet; the y/N question waits on row 22 instead.
  type("wtake1\r");
  EXPECT_EQ(host.uiMode, modeOverwriteTake);
  EXPECT_EQ(host.writeoutFile, nullptr);
  EXPECT_EQ(screen.textAt(22), "Overwrite 'take1.wav'? (y/N)");
  type("n");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(host.writeoutFile, nullptr);
  EXPECT_EQ(screen.textAt(21), "Writing canceled, take1.wav kept");

  type("w+take1\r");  // appends, no question
  ASSERT_NE(host.writeoutFile, nullptr);
  processBlock(&host, audio.data(), static_cast<int>(audio.size() * 4));
  type("W");
  const auto appendedSize = fs::file_size(root / "take1.wav");
  // The appended 2000 floats add 4000 bytes, two per sample, to what was already there.
  EXPECT_EQ(appendedSize, firstSize + 4000);

  // ESC, any other letter and a bare Enter each count as No: no writer is opened and the file
  // keeps its size.
  for (const char* answer : {"", "x", "\r"}) {  // "": ESC
    type("wtake1\r");
    ASSERT_EQ(host.uiMode, modeOverwriteTake) << answer;
    if (*answer)
      type(answer);
    else
      escape();
    EXPECT_EQ(host.writeoutFile, nullptr) << answer;
    EXPECT_EQ(fs::file_size(root / "take1.wav"), appendedSize) << answer;
  }
  // An uppercase Y is accepted too; stopped at once, the replaced take is a bare 44-byte header.
  type("wtake1\rY");
  ASSERT_NE(host.writeoutFile, nullptr);
  EXPECT_EQ(screen.textAt(21), "Saving to file... Hit W again to stop");
  type("W");
  EXPECT_EQ(fs::file_size(root / "take1.wav"), 44u);
}

TEST_F(RecordKeys, TheWriteoutLockRefusesBothWays) {
  // With the lock set, "w" neither opens the prompt nor, further on, stops a running take.
  host.noWriteout = 1;
  type("w");
  EXPECT_EQ(host.uiMode, modeMain);
  host.noWriteout = 0;
  type("wlocked\r");
  ASSERT_NE(host.writeoutFile, nullptr);
  host.noWriteout = 1;
  type("w");  // a running take is not stopped either
  EXPECT_NE(host.writeoutFile, nullptr);
  host.noWriteout = 0;
  // Once the lock is cleared, a lowercase "w" stops the running take just as "W" does.
  type("w");
  EXPECT_EQ(host.writeoutFile, nullptr);
}

// After the resize to 40 rows the prompt moves to row 38, two rows above the bottom as row 22 is
// on 24 rows, and the typed "mix" is redrawn after it.
TEST_F(RecordKeys, ANewTerminalSizeKeepsTheNameTyped) {
  type("wmix");
  screen.resize(40, 120);
  press(keyResize);
  EXPECT_EQ(screen.textAt(38), "Enter filename to save to (begin with + for append): mix");
  type("\r");
  EXPECT_TRUE(fs::exists(root / "mix.wav"));
  // This last "w" stops the take on "mix" so none is left running.
  type("w");
}

}  // namespace
