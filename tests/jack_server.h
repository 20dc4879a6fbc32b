// A JACK server with the dummy driver for one test, under a name of the
// test's own (JACK_DEFAULT_SERVER is set for the test's clients), stopped
// cleanly at the end.
//
// One JACK test runs at a time across the whole test run: every server
// first takes a machine-wide lock (the script tests take the same one).
// Two dummy-driver servers on a busy two-core machine starve each other's
// cycles, and a test that counts xruns or waits for a client then fails
// for a reason that is not its own. The wait is bounded: a lock somebody
// leaked costs a pause, not a hung run.
//
// Names come from a small fixed set per test (base0 to base3, the first
// whose lock file nobody holds) rather than a fresh name per run: JACK
// keeps servers in a machine-wide table of eight, and a server that dies
// without unregistering keeps its entry until a server of the same name
// starts again. Fixed names give such an entry back on the next run.
#pragma once

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class jackServer {
 public:
  jackServer() {
    char pattern[] = "/tmp/qvjackXXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made ? made : "/tmp";
  }
  ~jackServer() {
    stop();
    std::system(("rm -rf '" + dir_ + "'").c_str());
    if (!name_.empty()) unsetenv("JACK_DEFAULT_SERVER");
  }
  jackServer(const jackServer&) = delete;
  jackServer& operator=(const jackServer&) = delete;

  // Starts "jackd -d dummy -r 48000 -p PERIOD" with the driver options
  // given; false (see log()) when no name was free or it did not come up.
  bool start(const std::string& base, int period, const std::vector<std::string>& driverOptions = {}) {
    takeTurn();
    for (int slot = 0; slot < 4; slot++) {
      const std::string name = base + std::to_string(slot);
      if (!lock(name)) continue;
      name_ = name;
      setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
      setenv("JACK_NO_START_SERVER", "1", 1);
      if (spawn(period, driverOptions) && waitUp()) return true;
      stop();
    }
    return false;
  }

  // SIGTERM and a wait, so that the server unregisters itself; clients
  // should be gone first, or it waits for them.
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      bool ended = false;
      for (int i = 0; i < 150 && !ended; i++) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      pid_ = -1;
      removeSemaphores();
    }
    if (lockFd_ >= 0) {
      close(lockFd_);
      lockFd_ = -1;
    }
    if (turnFd_ >= 0) {
      close(turnFd_);
      turnFd_ = -1;
    }
  }

  bool running() const {
    int status;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }
  const std::string& name() const { return name_; }
  const std::string& dir() const { return dir_; }
  std::string log() const {
    std::ifstream f(dir_ + "/jackd.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  static constexpr int kTurnWaitSeconds = 180;

  void takeTurn() {
    if (turnFd_ >= 0) return;
    const int fd = open("/tmp/quarvelle-jack-tests.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return;
    for (int i = 0; i < kTurnWaitSeconds * 10; i++) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        turnFd_ = fd;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    close(fd);  // go ahead without it
  }

  bool lock(const std::string& name) {
    const int fd = open(("/tmp/quarvelle-jack-" + name + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return false;
    }
    lockFd_ = fd;
    return true;
  }

  // Those of clients the server lost; they stay in /dev/shm otherwise.
  void removeSemaphores() const {
    glob_t found{};
    if (glob(("/dev/shm/jack_sem.*_" + name_ + "_*").c_str(), 0, nullptr, &found) == 0)
      for (size_t i = 0; i < found.gl_pathc; i++) unlink(found.gl_pathv[i]);
    globfree(&found);
  }

  bool spawn(int period, const std::vector<std::string>& driverOptions) {
    std::vector<std::string> args = {"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p",
                                     std::to_string(period)};
    args.insert(args.end(), driverOptions.begin(), driverOptions.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/jackd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // SIGPIPE ignored, which the server inherits: it can write to the
    // socket of a client that has gone while it shuts down, and die of it
    // before unregistering.
    struct sigaction ignore{}, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    const int rc = posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), environ);
    sigaction(SIGPIPE, &saved, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Up when it answers and is still ours: a jackd that lost the name to
  // another server exits at once.
  bool waitUp() {
    const std::string cmd = "jack_wait -s '" + name_ + "' -w -t 15 >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && running();
  }

  std::string dir_, name_;
  pid_t pid_ = -1;
  int lockFd_ = -1;
  int turnFd_ = -1;  // the machine-wide turn of the JACK tests
};
