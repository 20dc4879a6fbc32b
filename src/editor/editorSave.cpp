#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "editor/editorEdit.h"
#include "effects/durableFile.h"

namespace {

bool writeLines(FILE* f, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) return false;
    if (std::fputc('\n', f) == EOF) return false;
  }
  return true;
}

// The file a save replaces: through a symbolic link, the file it names, so
// the link stays a link.
std::string saveTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

// Writes the whole text under a temporary name and renames it over the
// file, so a full disk or a crash leaves the old file, never half of one.
// The new file keeps the old one's permissions.
bool saveDurably(const std::string& target, const std::vector<std::string>& lines, bool* tried) {
  durableFile out(target);
  *tried = out.stream() != nullptr;
  if (!*tried) return false;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) chmod(out.tempPath().c_str(), st.st_mode & 07777);
  return writeLines(out.stream(), lines) && out.commit();
}

// When no file can be made beside the target (a directory the user may not
// write to, holding a file that is writable), the file is rewritten in place.
bool saveInPlace(const std::string& target, const std::vector<std::string>& lines) {
  FILE* f = std::fopen(target.c_str(), "w");
  if (!f) return false;
  bool ok = writeLines(f, lines) && durableFlush(f);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int editorSave(effectEditor* ed) {
  struct stat st;
  // Writing to a FIFO would block the keyboard pass; a directory cannot be.
  if (stat(ed->path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return 1;
  const std::string target = saveTarget(ed->path);
  bool tried = false;
  bool ok = saveDurably(target, ed->lines, &tried);
  if (!tried) ok = saveInPlace(target, ed->lines);
  if (!ok) return 1;
  ed->savedPos = ed->undoPos;
  return 0;
}
