// Shared helpers of the data file tests: a scratch directory, running the
// real tools that make fixtures, and building hand-made files byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "effects/fileSlot.h"

namespace filesTest {

// A fresh directory, removed with everything in it at the end of the test.
class scratchDir {
 public:
  scratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-files-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed";
    dir_ = buf.data();
  }
  ~scratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  scratchDir(const scratchDir&) = delete;
  scratchDir& operator=(const scratchDir&) = delete;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

inline void runTool(const std::string& command) {
  int rc = std::system((command + " 2>&1").c_str());
  ASSERT_EQ(rc, 0) << command;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian byte building for hand-made files.
struct bytes {
  std::vector<uint8_t> b;
  bytes& tag(const char* four) {
    b.insert(b.end(), four, four + 4);
    return *this;
  }
  bytes& u8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  bytes& u16(unsigned v) { return u8(v & 255).u8((v >> 8) & 255); }
  bytes& u24(unsigned v) { return u16(v & 0xffff).u8((v >> 16) & 255); }
  bytes& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
  bytes& f32(float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    return u32(u);
  }
  bytes& raw(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // A "fmt " chunk of 16 bytes.
  bytes& fmt(int tag, int channels, int rate, int blockAlign, int bits) {
    return this->tag("fmt ").u32(16).u16(tag).u16(channels).u32(rate).u32(rate * blockAlign).u16(blockAlign).u16(bits);
  }
  // "RIFF" size "WAVE" in front of the chunks built so far.
  std::vector<uint8_t> riff(const char* form = "WAVE") const {
    bytes out;
    out.tag("RIFF").u32(static_cast<uint32_t>(b.size() + 4)).tag(form).raw(b);
    return out.b;
  }
};

// Every item the slot delivers until it delivers nothing more.
inline std::vector<double> readAll(fileSlot* slot, size_t limit = 10000000) {
  std::vector<double> items;
  double v;
  while (items.size() < limit && fileSlotReadValue(slot, &v)) items.push_back(v);
  return items;
}

}  // namespace filesTest
