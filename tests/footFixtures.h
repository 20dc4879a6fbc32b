// Shared by the footboard tests: the board on a pseudo-terminal, a host with
// effects to turn, and the interface clock.
//
// The tests play the board on a pseudo-terminal: the program opens
// the slave by its name as its serial port; the test writes the board's
// bytes on the master side and reads back what the program sent to the
// display. The test keeps a slave descriptor of its own, to read the port's
// settings and to mark the end of the display bytes.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "ui/terminal.h"
#include "ui/uiState.h"
#include "vm/vm.h"

namespace footTest {

class footPty {
 public:
  // raw: the slave starts in raw mode; otherwise with the system's default
  // (cooked) settings.
  explicit footPty(bool raw = true) {
    termios t{};
    cfmakeraw(&t);
    char name[128] = {};
    if (openpty(&master_, &slave_, name, raw ? &t : nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    path_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~footPty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  footPty(const footPty&) = delete;
  footPty& operator=(const footPty&) = delete;

  const std::string& path() const { return path_; }
  const char* name() const { return path_.c_str(); }
  int slave() const { return slave_; }

  // The board sends bytes; returns once the port holds all of them (the
  // terminal layer hands them over asynchronously).
  void send(std::initializer_list<int> bytes) { send(std::vector<int>(bytes)); }
  void send(const std::vector<int>& bytes) {
    const int before = waiting();
    std::vector<unsigned char> out(bytes.begin(), bytes.end());
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = write(master_, out.data() + done, out.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else waitFor(master_, POLLOUT);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiting() < before + static_cast<int>(out.size())) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "the port never received the bytes";
        return;
      }
      usleep(1000);
    }
  }

  // Bytes waiting in the port, not yet read by the program.
  int waiting() const {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }

  // Everything the program has written to the display since the last call:
  // a marker written behind it on the same port tells where it ends.
  std::vector<unsigned char> displayed() {
    const unsigned char marker = 0xFF;  // no display pattern has the top bit
    if (write(slave_, &marker, 1) != 1) ADD_FAILURE() << "cannot write the marker";
    std::vector<unsigned char> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      unsigned char b;
      const ssize_t n = read(master_, &b, 1);
      if (n == 1) {
        if (b == marker) return got;
        got.push_back(b);
      } else if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "the display marker never came back";
        return got;
      } else {
        waitFor(master_, POLLIN);
      }
    }
  }

  // Fills the port's way to the board from the test's side, as a board
  // that stopped reading would leave it.
  void fill() {
    const int flags = fcntl(slave_, F_GETFL);
    fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
    const std::vector<unsigned char> zeros(4096, 0);
    // Full once writes have failed for a while (the terminal layer moves
    // data along asynchronously).
    for (int quiet = 0; quiet < 20;) {
      if (write(slave_, zeros.data(), zeros.size()) > 0) quiet = 0;
      else {
        quiet++;
        usleep(1000);
      }
    }
    fcntl(slave_, F_SETFL, flags);
  }

  // Reads and drops everything on its way to the board.
  void drain() {
    unsigned char buf[4096];
    for (;;) {
      while (read(master_, buf, sizeof buf) > 0) {
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) return;
    }
  }

  termios settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  static void waitFor(int fd, short what) {
    pollfd p{fd, what, 0};
    poll(&p, 1, 100);
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
};

// A host with a root directory of its own; effects are written there and
// queued. The queue is freed with the host.
class footHost {
 public:
  footHost() {
    char pattern[] = "/tmp/qv_foot_XXXXXX";
    if (!mkdtemp(pattern)) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    hostInit(&host);
    uiStateOpen(&host);
    setRootDir(&host, root_);
    std::filesystem::create_directories(host.effectsDir);
  }
  ~footHost() {
    uiStateClose(&host);
    hostDestroy(&host);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  footHost(const footHost&) = delete;
  footHost& operator=(const footHost&) = delete;

  // Writes the effect file `name` and appends a new instance of it.
  effectInstance* add(const std::string& name, const std::string& text) {
    std::ofstream(host.effectsDir + "/" + name) << text;
    effectInstance* fx = loadEffect(&host, name, nullptr, false, nullptr);
    if (!fx) {
      ADD_FAILURE() << "cannot load " << name << ": " << host.statusText;
      return nullptr;
    }
    host.queue.push_back(fx);
    return fx;
  }
  static double var(effectInstance* fx, const char* name) { return *vmGetVariable(fx->vm, name); }
  const std::string& root() const { return root_; }

  effectHost host;

 private:
  std::string root_;
};

// The interface clock, set by the test.
inline std::int64_t fakeMs = 0;
inline std::int64_t fakeClock() { return fakeMs; }

}  // namespace footTest
