#include "footboard/footDisplayCode.h"

namespace {

// Seven segments cannot tell every letter from a digit: O is 0, S is 5,
// G is 6, I is 1 and Y is 4.
constexpr unsigned char kLetters[26] = {
    0x7D, 0x3E, 0x56, 0x2F, 0x76, 0x74, 0x7E, 0x3D, 0x14, 0x0F, 0x34, 0x16, 0x5D,  // A..M
    0x2C, 0x5F, 0x75, 0x57, 0x24, 0x7A, 0x54, 0x1F, 0x13, 0x31, 0x38, 0x39, 0x3A,  // N..Z
};
constexpr unsigned char kDigits[10] = {0x5F, 0x14, 0x67, 0x6B, 0x39, 0x7A, 0x7E, 0x49, 0x7F, 0x79};

}  // namespace

unsigned char footDisplayCode(int ch) {
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
  if (ch >= '0' && ch <= '9') return kDigits[ch - '0'];
  switch (ch) {
    case '-': return 0x20;
    case '_': return 0x02;
    case '/': return 0x62;
    default: return 0x00;
  }
}
