// Display attributes of the interface, independent of curses: a colour pair
// (0 for the terminal's default colours) plus bold and standout. The curses
// front end turns them into curses attributes; tests read them back from
// the in-memory screen.
#pragma once

#include <cstdint>

using uiAttr = std::uint32_t;

constexpr uiAttr kAttrPlain = 0;
constexpr uiAttr kAttrPairMask = 0xff;
constexpr uiAttr kAttrBold = 0x100;
constexpr uiAttr kAttrStandout = 0x200;

constexpr uiAttr attrPair(int pair) { return static_cast<uiAttr>(pair) & kAttrPairMask; }
constexpr int pairOf(uiAttr attr) { return static_cast<int>(attr & kAttrPairMask); }
