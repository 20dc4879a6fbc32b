/*
 * Checks parseDeviceString, which reads "in[,out][:inbuf,inch,inch2:outbuf,outch,outch2]" into two
 * device numbers and a channelSelection. Any part the text leaves out keeps the value the
 * selection already held, so results depend on what the selection held before the call.
 */
#include <gtest/gtest.h>

#include "app/ioProcs.h"

namespace {

// in and out are the device numbers expected back; a single number sets both.
struct deviceStringCase {
  const char* text;
  int in, out;
  channelSelection expect;  // starting from a selection of all 9s
};

// 9 marks the fields a parse must leave untouched.
constexpr channelSelection kNines{9, 9, 9, 9, 9, 9};

TEST(DeviceString, DevicesBuffersAndChannels) {
  const deviceStringCase cases[] = {
      {"3", 3, 3, kNines},
      {"3,7", 3, 7, kNines},
      {"5,5", 5, 5, kNines},
      {"3:1,2,3:2,4,5", 3, 3, {1, 2, 3, 2, 4, 5}},
      {"3,7:1,2,3:2,4,5", 3, 7, {1, 2, 3, 2, 4, 5}},
      // Missing parts keep what the selection held.
      {"3:0,6", 3, 3, {0, 6, 9, 9, 9, 9}},
      {"5:1", 5, 5, {1, 9, 9, 9, 9, 9}},
      {"5:", 5, 5, kNines},
      {"5:1,", 5, 5, {1, 9, 9, 9, 9, 9}},
      {"5:1,2,", 5, 5, {1, 2, 9, 9, 9, 9}},
      {"5:1,2,3,", 5, 5, {1, 2, 3, 9, 9, 9}},
      {"5:1:2", 5, 5, {1, 9, 9, 2, 9, 9}},
      {"5:1:2,3", 5, 5, {1, 9, 9, 2, 3, 9}},
      {"5:1::", 5, 5, {1, 9, 9, 0, 9, 9}},
      // Past the output buffer a ":" no longer stops the search.
      {"5:1:2:3,4", 5, 5, {1, 9, 9, 2, 4, 9}},
      {"5:1,2,3:4,5,6,7", 5, 5, {1, 2, 3, 4, 5, 6}},
      // Numbers stop at the first non-digit; none reads as 0.
      {"default", 0, 0, kNines},
      {"", 0, 0, kNines},
      {"12abc,x", 12, 0, kNines},
      {",4", 0, 4, kNines},
      {"2:x,y", 2, 2, {0, 0, 9, 9, 9, 9}},
      {" 7", 7, 7, kNines},
      {"99999999999999999999", 2147483647, 2147483647, kNines},
  };
  // Each case starts from all 9s and from -1 device numbers, so every field the parse writes
  // shows. For example, "5:1::" writes 0 to outBuffer from the empty number, and "2:x,y" writes 0
  // to inBuffer and inch because letters stop the number at once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    channelSelection sel = kNines;
    int in = -1, out = -1;
    parseDeviceString(c.text, &in, &out, &sel);
    EXPECT_EQ(in, c.in);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(sel.inBuffer, c.expect.inBuffer);
    EXPECT_EQ(sel.inch, c.expect.inch);
    EXPECT_EQ(sel.inch2, c.expect.inch2);
    EXPECT_EQ(sel.outBuffer, c.expect.outBuffer);
    EXPECT_EQ(sel.outch, c.expect.outch);
    EXPECT_EQ(sel.outch2, c.expect.outch2);
  }
}

// The second call names only the input buffer, so inBuffer becomes 2 while the channels from
// "4:1,2,3:0,5,6" stay as they were.
TEST(DeviceString, ValuesPersistAcrossCalls) {
  channelSelection sel;
  int in, out;
  parseDeviceString("4:1,2,3:0,5,6", &in, &out, &sel);
  parseDeviceString("4:2", &in, &out, &sel);
  EXPECT_EQ(sel.inBuffer, 2);
  EXPECT_EQ(sel.inch, 2);
  EXPECT_EQ(sel.inch2, 3);
  EXPECT_EQ(sel.outch, 5);
  EXPECT_EQ(sel.outch2, 6);
}

}  // namespace
