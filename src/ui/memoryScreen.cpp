/*
 * Keeps the terminal as two parallel row-major vectors, one character and one attribute per cell
 * at index row * cols + col, plus a queue of keys. put and clearToEol write both vectors, readKey
 * hands out keys a test pushed earlier, and rowText, textAt, attrAt and dump read the grid back.
 */
#include "ui/memoryScreen.h"

#include <algorithm>

#include "ui/uiKey.h"

memoryScreen::memoryScreen(int lines, int cols) { resize(lines, cols); }

void memoryScreen::resize(int lines, int cols) {
  // Negative sizes become 0, giving an empty grid on which put and clearToEol change nothing.
  lines_ = std::max(lines, 0);
  cols_ = std::max(cols, 0);
  chars_.assign(static_cast<size_t>(lines_) * cols_, ' ');
  attrs_.assign(chars_.size(), kAttrPlain);
}

void memoryScreen::erase() {
  std::fill(chars_.begin(), chars_.end(), ' ');
  std::fill(attrs_.begin(), attrs_.end(), kAttrPlain);
}

void memoryScreen::put(int row, int col, std::string_view text, uiAttr attr) {
  if (row < 0 || row >= lines_ || col < 0) return;
  // Text stops at the right edge and never wraps: with 10 columns, "abcd" put at column 8 writes
  // only "ab".
  for (size_t i = 0; i < text.size() && col < cols_; i++, col++) {
    const size_t at = static_cast<size_t>(row) * cols_ + col;
    chars_[at] = text[i];
    attrs_[at] = attr;
  }
}

void memoryScreen::clearToEol(int row, int col, uiAttr background) {
  if (row < 0 || row >= lines_ || col < 0) return;
  for (; col < cols_; col++) {
    const size_t at = static_cast<size_t>(row) * cols_ + col;
    chars_[at] = ' ';
    attrs_[at] = background;
  }
}

void memoryScreen::placeCursor(int row, int col) {
  cursorRow_ = row;
  cursorCol_ = col;
}

int memoryScreen::readKey() {
  // An empty queue answers kNoKey, as a terminal with no key waiting would.
  if (keys_.empty()) return kNoKey;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void memoryScreen::pushKeys(std::string_view text) {
  // Going through unsigned char makes bytes above 127 into keys 128..255 instead of negative
  // numbers.
  for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

std::string memoryScreen::rowText(int r) const {
  if (r < 0 || r >= lines_) return "";
  return std::string(chars_.begin() + static_cast<long>(r) * cols_, chars_.begin() + static_cast<long>(r + 1) * cols_);
}

std::string memoryScreen::textAt(int r, int c) const {
  std::string row = rowText(r);
  // A column at or past the right edge, or a row outside the grid (whose text is empty), gives an
  // empty string.
  if (c >= static_cast<int>(row.size())) return "";
  row.erase(0, static_cast<size_t>(std::max(c, 0)));
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and "" comes back.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

uiAttr memoryScreen::attrAt(int r, int c) const {
  if (r < 0 || r >= lines_ || c < 0 || c >= cols_) return kAttrPlain;
  return attrs_[static_cast<size_t>(r) * cols_ + c];
}

std::string memoryScreen::dump() const {
  std::string all;
  for (int r = 0; r < lines_; r++) {
    all += textAt(r);
    all += '\n';
  }
  return all;
}
