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

// What each entry of the interface's colour attributes (uiState::colorAttr)
// is for; with colour, entry n is colour pair n.
enum colorRole : int {
  colorKeys = 1,        // key legend, footer bars, the editor's key rows
  colorPrompt = 2,      // the prompt row
  colorEffectEven = 3,  // effect blocks at even queue positions
  colorEffectOdd = 4,   // effect blocks at odd queue positions
  colorHighlight = 5,   // the selected slider, the effect being moved
  colorStatus = 6,      // status line, header bars, notices
  colorTerminal = 7,    // the terminal's own colours
};
