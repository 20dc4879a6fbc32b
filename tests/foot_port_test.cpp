// The footboard's serial port: its settings while open and as restored at
// closing, what opening discards, ports that cannot be used, and the
// display's encoding, read back from a real pseudo-terminal.
#include <gtest/gtest.h>

#include <termios.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "footboard/footboard.h"
#include "tests/footFixtures.h"

namespace {

using bytes = std::vector<unsigned char>;

void expectSameSettings(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
  EXPECT_EQ(0, std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc));
}

TEST(FootPort, RawAt57600WhileOpenAndAsFoundAfterClosing) {
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw port" : "cooked port");
    footTest::footPty pty(raw);
    const termios before = pty.settings();
    ASSERT_EQ(footboardOpen(pty.name()), 0);
    const termios open = pty.settings();
    EXPECT_EQ(open.c_iflag, static_cast<tcflag_t>(IGNPAR));
    EXPECT_EQ(open.c_oflag, 0u);
    EXPECT_EQ(open.c_lflag, 0u);
    EXPECT_EQ(open.c_cflag & (CSIZE | CREAD | CLOCAL | PARENB | CSTOPB),
              static_cast<tcflag_t>(CS8 | CREAD | CLOCAL));
    EXPECT_EQ(cfgetispeed(&open), static_cast<speed_t>(B57600));
    EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B57600));
    footboardClose();
    expectSameSettings(pty.settings(), before);
    footboardClose();  // a second close changes nothing
    expectSameSettings(pty.settings(), before);
  }
}

TEST(FootPort, ASecondPortReplacesTheFirst) {
  footTest::footPty first, second(false);
  const termios firstBefore = first.settings();
  ASSERT_EQ(footboardOpen(first.name()), 0);
  ASSERT_EQ(footboardOpen(second.name()), 0);
  expectSameSettings(first.settings(), firstBefore);
  // Only the second is the board now.
  first.send({8});
  second.send({9});
  EXPECT_EQ(footboardPoll(nullptr), '2');
  EXPECT_EQ(footboardPoll(nullptr), -1);
  EXPECT_EQ(first.waiting(), 1);
  footboardShow('E');
  EXPECT_EQ(second.displayed(), bytes{0x76});
  EXPECT_TRUE(first.displayed().empty());
  footboardClose();
}

TEST(FootPort, OpeningDiscardsWhatTheBoardSentBefore) {
  footTest::footPty pty;
  pty.send({8, 32, 64});
  ASSERT_EQ(footboardOpen(pty.name()), 0);
  EXPECT_EQ(pty.waiting(), 0);
  EXPECT_EQ(footboardPoll(nullptr), -1);
  pty.send({17});
  EXPECT_EQ(footboardPoll(nullptr), '0');
  footboardClose();
}

TEST(FootPort, APortThatCannotBeUsedLeavesTheBoardOff) {
  footTest::footPty pty;
  ASSERT_EQ(footboardOpen(pty.name()), 0);
  // A missing device: -1, and the port open before is closed all the same.
  EXPECT_EQ(footboardOpen("/nonexistent/ttyQV0"), -1);
  EXPECT_EQ(errno, ENOENT);
  pty.send({8});
  EXPECT_EQ(footboardPoll(nullptr), -1);
  footboardShow('A');
  EXPECT_TRUE(pty.displayed().empty());
  // A plain file opens but is no serial port: -2, and it is left as it was.
  footTest::footHost scratch;
  const std::string file = scratch.root() + "/not-a-port";
  std::ofstream(file) << "keep";
  EXPECT_EQ(footboardOpen(file.c_str()), -2);
  EXPECT_EQ(errno, ENOTTY);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  EXPECT_EQ(footboardPoll(nullptr), -1);
  footboardClose();
}

struct displayCase {
  int ch;
  unsigned char code;
};

// Every letter (in both cases), every digit, the three signs, and a few
// characters the display cannot show.
const displayCase kDisplay[] = {
    {'A', 0x7D}, {'B', 0x3E}, {'C', 0x56}, {'D', 0x2F}, {'E', 0x76}, {'F', 0x74}, {'G', 0x7E},
    {'H', 0x3D}, {'I', 0x14}, {'J', 0x0F}, {'K', 0x34}, {'L', 0x16}, {'M', 0x5D}, {'N', 0x2C},
    {'O', 0x5F}, {'P', 0x75}, {'Q', 0x57}, {'R', 0x24}, {'S', 0x7A}, {'T', 0x54}, {'U', 0x1F},
    {'V', 0x13}, {'W', 0x31}, {'X', 0x38}, {'Y', 0x39}, {'Z', 0x3A},
    {'0', 0x5F}, {'1', 0x14}, {'2', 0x67}, {'3', 0x6B}, {'4', 0x39},
    {'5', 0x7A}, {'6', 0x7E}, {'7', 0x49}, {'8', 0x7F}, {'9', 0x79},
    {'-', 0x20}, {'_', 0x02}, {'/', 0x62},
    {' ', 0x00}, {'+', 0x00}, {'@', 0x00}, {'[', 0x00}, {'`', 0x00}, {'{', 0x00}, {0, 0x00}, {200, 0x00},
};

TEST(FootDisplay, EncodingTable) {
  for (const displayCase& c : kDisplay) {
    EXPECT_EQ(footDisplayCode(c.ch), c.code) << "char " << c.ch;
    if (c.ch >= 'A' && c.ch <= 'Z') {
      EXPECT_EQ(footDisplayCode(c.ch + 32), c.code) << "lower case " << c.ch;
    }
  }
}

TEST(FootDisplay, EachCharacterReachesThePortAndMinusOneSendsItAgain) {
  footTest::footPty pty;
  ASSERT_EQ(footboardOpen(pty.name()), 0);
  bytes want;
  for (const displayCase& c : kDisplay) {
    footboardShow(c.ch);
    want.push_back(c.code);
  }
  footboardShow('q');
  footboardShow(kFootShowAgain);
  footboardShow(kFootShowAgain);
  want.insert(want.end(), {0x57, 0x57, 0x57});
  EXPECT_EQ(pty.displayed(), want);
  footboardClose();
  // Closed: nothing is written, but the character is kept for the next port.
  footboardShow('7');
  EXPECT_TRUE(pty.displayed().empty());
  footTest::footPty next;
  ASSERT_EQ(footboardOpen(next.name()), 0);
  footboardShow(kFootShowAgain);
  EXPECT_EQ(next.displayed(), bytes{0x49});
  footboardClose();
}

TEST(FootDisplay, APortThatStopsDrainingDropsTheByteInsteadOfHanging) {
  footTest::footPty pty;
  ASSERT_EQ(footboardOpen(pty.name()), 0);
  // Nobody reads the board's side: fill the port until it takes no more.
  pty.fill();
  footboardShow('8');  // returns although the port never drains
  pty.drain();
  footboardShow('9');
  EXPECT_EQ(pty.displayed(), bytes{0x79});
  footboardClose();
}

}  // namespace
