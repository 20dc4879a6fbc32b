/*
 * Splits a device string into the input and output device numbers and the buffer and channel picks
 * of the stereo pair. Each field is read by readNumber and findAny steps to the next separator, so
 * parsing stops quietly at the first part that is missing or empty.
 */
#include "app/parseDeviceString.h"

#include <climits>
#include <cstring>

// Decimal conversion in the manner of atoi, saturating instead of
// overflowing on absurdly long numbers.
static int readNumber(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    // Capping at INT_MAX + 1 keeps v from overflowing while "-2147483648" still reaches INT_MIN
    // after negation.
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// First character of stops at or after p, or the terminating NUL.
static const char* findAny(const char* p, const char* stops) { return p + std::strcspn(p, stops); }

void parseDeviceString(const char* text, int* inDevice, int* outDevice, channelSelection* sel) {
  *inDevice = *outDevice = readNumber(text);
  const char* p = findAny(text, ",:");
  if (*p == ',') *outDevice = readNumber(p + 1);

  // Buffer parts start at the first colon, so "3:1,2,3" gives both devices 3, inBuffer 1, inch 2
  // and inch2 3, and leaves the output side as it was.
  p = std::strchr(text, ':');
  if (!p || !p[1]) return;
  sel->inBuffer = readNumber(++p);
  p = findAny(p, ",:");
  if (*p == ',' && p[1]) {
    sel->inch = readNumber(++p);
    p = findAny(p, ",:");
    if (*p == ',' && p[1]) {
      sel->inch2 = readNumber(++p);
      p = findAny(p, ",:");
    }
  }
  if (*p != ':') return;
  sel->outBuffer = readNumber(++p);
  // On the output side only commas separate, so a further colon is skipped over rather than ending
  // the parse.
  p = findAny(p, ",");
  if (*p == ',' && p[1]) {
    sel->outch = readNumber(++p);
    p = findAny(p, ",");
    if (*p == ',' && p[1]) sel->outch2 = readNumber(p + 1);
  }
}

void parseDeviceString(const char* text, int* inDevice, int* outDevice) {
  parseDeviceString(text, inDevice, outDevice, &ioChannels);
}
