// Files that are either complete or absent after a crash or a power cut in
// the middle of writing them: the data goes to a hidden temporary file in
// the same directory, is flushed to the disk, and only then renamed over the
// final name, which the file system does in one step.
#pragma once

#include <cstdio>
#include <string>

// The file a save replaces: through symbolic links, the file they name, so
// a link stays a link. The path itself when it names nothing (yet).
std::string durableTarget(const std::string& path);

// Gives a temporary file the permission bits of the file it is to replace,
// as an overwrite in place would keep them; nothing when there is none.
void durableKeepMode(const std::string& tempPath, const std::string& finalPath);

// Creates an empty, uniquely named temporary file beside finalPath
// ("dir/.name.XXXXXX") and returns its path; empty when it cannot be made.
std::string durableTempPath(const std::string& finalPath);

// For a directory entry that durableTempPath made, the name of the final
// file it was meant to become; empty for any other entry. A crash leaves
// such files behind, and the next writer of that name may remove them.
std::string durableTempTarget(const char* entryName);

// Flushes the stream's buffers and the file's data to the disk; false when
// any write on the stream failed.
bool durableFlush(std::FILE* file);

// Moves a complete temporary file over its final name; false (and the
// temporary file removed) when that fails.
bool durableRename(const std::string& tempPath, const std::string& finalPath);

// The preset file itself: opened under a temporary name, given its final
// name by durableCommit. Destroying an uncommitted one removes the
// temporary file, leaving the old file as it was.
class durableFile {
 public:
  explicit durableFile(const std::string& finalPath);
  ~durableFile();
  durableFile(const durableFile&) = delete;
  durableFile& operator=(const durableFile&) = delete;

  std::FILE* stream() const { return file_; }
  const std::string& tempPath() const { return tempPath_; }
  // Flush, sync and close; false, with the temporary file removed, when a
  // write failed. Lets the caller finish related files before commit.
  bool close();
  // close() if still open, then rename over the final name; false, with the
  // old file left in place, when any step fails.
  bool commit();
  // Close and remove the temporary file.
  void abandon();

 private:
  std::string finalPath_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
};
