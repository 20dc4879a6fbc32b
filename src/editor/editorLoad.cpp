#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "editor/editorEdit.h"
#include "effects/durableFile.h"
#include "effects/fileHandle.h"

namespace {

// Only regular files are opened: a FIFO would block the keyboard pass, and
// with it the audio, and a directory reads as nothing.
fileHandle openForEditing(const std::string& path, const std::string* defaultText) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return nullptr;
    return fileHandle(std::fopen(path.c_str(), "r"));
  }
  // Only a file that does not exist is created: one that exists but cannot
  // be read must not be truncated.
  if (errno != ENOENT || !defaultText) return nullptr;
  {
    fileHandle out(std::fopen(path.c_str(), "w"));
    if (!out) return nullptr;
    std::fwrite(defaultText->data(), 1, defaultText->size(), out.get());
    durableFlush(out.get());
  }
  return fileHandle(std::fopen(path.c_str(), "r"));
}

// The next piece of a line: up to and including a line feed, or
// kEditorPieceMax bytes. Empty at the end of the file.
std::string readPiece(FILE* f) {
  std::string piece;
  int c;
  while (piece.size() < kEditorPieceMax && (c = getc(f)) != EOF) {
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return piece;
}

std::string cleanPiece(std::string piece) {
  while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
  std::string out;
  out.reserve(piece.size());
  for (char c : piece) {
    if (c == '\t') out.append(4, ' ');
    else out.push_back(c);
  }
  return out;
}

bool isLineEndOnly(const std::string& piece) {
  return piece == "\n" || piece == "\r\n" || piece == "\r";
}

}  // namespace

int editorLoad(effectEditor* ed, const std::string& path, const std::string* defaultText) {
  ed->path = path;
  ed->lines.clear();
  fileHandle file = openForEditing(path, defaultText);
  if (file) {
    // A long line is split into pieces of kEditorPieceMax bytes. When one
    // ends exactly at a piece boundary its line end is read on its own, and
    // must not become an extra empty line.
    bool lastWasFull = false;
    for (std::string piece; !(piece = readPiece(file.get())).empty();) {
      bool full = piece.size() == kEditorPieceMax && piece.back() != '\n';
      if (!(lastWasFull && isLineEndOnly(piece))) ed->lines.push_back(cleanPiece(std::move(piece)));
      lastWasFull = full;
    }
  }
  editorPushUndo(ed);
  ed->savedPos = ed->undoPos;
  return file ? 0 : 1;
}
