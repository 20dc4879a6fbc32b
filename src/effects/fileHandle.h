// A C stdio stream that closes itself: the one holder every reader and
// writer of whole files uses, so an early return never leaks a descriptor.
#pragma once

#include <cstdio>
#include <memory>

struct fileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using fileHandle = std::unique_ptr<std::FILE, fileCloser>;
