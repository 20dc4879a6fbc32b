#include "effects/watchdog.h"

#include <pthread.h>
#include <time.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "vm/vmStop.h"

namespace {

constexpr int64_t kMinPollNs = 1000000;   // 1 ms
constexpr int64_t kMaxPollNs = 20000000;  // 20 ms

std::atomic<uint64_t> runCount{0};
// What the watchdog needs to time the run the stop word names: whose
// processor clock, and how much of it the run may use. Written before the
// word names the run; the budget stays after the run, so the watchdog knows
// how often to look.
std::atomic<clockid_t> runClock{CLOCK_MONOTONIC};
std::atomic<int64_t> runBudget{kMaxPollNs * 2};
std::atomic<int> haltRequested{0};

// The processor clock of the calling thread.
clockid_t threadClock() {
  thread_local const clockid_t clock = [] {
    clockid_t c;
    return pthread_getcpuclockid(pthread_self(), &c) == 0 ? c : CLOCK_MONOTONIC;
  }();
  return clock;
}

bool readClock(clockid_t clock, int64_t* ns) {
  timespec ts;
  if (clock_gettime(clock, &ts) != 0) return false;
  *ns = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

// Half the current budget: a runaway is stopped within about one and a
// half budgets of processor time after it began.
int64_t pollInterval() { return std::clamp(runBudget.load(std::memory_order_relaxed) / 2, kMinPollNs, kMaxPollNs); }

// The watchdog's view of the run it is timing: which one, and how much
// processor time its thread had used when the watchdog first saw it.
struct watchedRun {
  uint64_t word = 0;
  int64_t cpuAtFirstSight = 0;
};

// One look at the running code; returns how long to wait before the next.
int64_t look(watchedRun& seen) {
  const int64_t poll = pollInterval();
  const uint64_t word = vmStopWord.load();
  if (word == 0 || (word & kStopBits)) {
    seen.word = 0;
    return poll;
  }
  const clockid_t clock = runClock.load();
  const int64_t budget = runBudget.load();
  int64_t cpu = 0;
  // The clock and budget belong to this run only if the word still names it.
  if (vmStopWord.load() != word || !readClock(clock, &cpu)) return poll;
  if (word != seen.word) {
    seen = {word, cpu};
    return std::min(poll, budget);
  }
  const int64_t used = cpu - seen.cpuAtFirstSight;
  if (used < budget) return std::min(poll, std::max<int64_t>(budget - used, kMinPollNs / 4));
  // Only the very run that was timed is stopped: if it ended meanwhile the
  // exchange fails and the next run goes on undisturbed.
  uint64_t expected = word;
  vmStopWord.compare_exchange_strong(expected, word | kStopTimedOut);
  seen.word = 0;
  return poll;
}

struct watchdogThread {
  std::mutex lock;
  std::condition_variable wake;
  int users = 0;
  bool stopping = false;
  std::thread thread;

  void run() {
    watchedRun seen;
    std::unique_lock<std::mutex> hold(lock);
    while (!stopping) {
      const int64_t wait = look(seen);
      wake.wait_for(hold, std::chrono::nanoseconds(wait));
    }
  }
};

watchdogThread& theWatchdog() {
  static watchdogThread w;
  return w;
}

}  // namespace

void watchdogBegin(int64_t budgetNs) {
  runClock.store(threadClock(), std::memory_order_relaxed);
  runBudget.store(budgetNs, std::memory_order_relaxed);
  const uint64_t run = runCount.fetch_add(4, std::memory_order_relaxed) + 4;
  // Sequentially consistent: the watchdog sees clock and budget with the
  // run, and a halt raised while the word was being set is not missed.
  vmStopWord.store(run);
  if (haltRequested.load()) vmStopWord.fetch_or(kStopHalted);
}

runEnd watchdogEnd() {
  const uint64_t word = vmStopWord.exchange(0);
  if (word & kStopHalted) return runEnd::halted;
  if (word & kStopTimedOut) return runEnd::timedOut;
  return runEnd::completed;
}

void watchdogHalt() {
  haltRequested.store(1);
  vmStopWord.fetch_or(kStopHalted);
}

bool watchdogHalted() { return haltRequested.load() != 0; }

void watchdogClearHalt() {
  haltRequested.store(0);
  vmStopWord.fetch_and(~kStopHalted);
}

watchdogGuard::watchdogGuard() {
  watchdogThread& w = theWatchdog();
  std::lock_guard<std::mutex> hold(w.lock);
  if (w.users++ > 0) return;
  w.stopping = false;
  w.thread = std::thread([&w] { w.run(); });
}

watchdogGuard::~watchdogGuard() {
  watchdogThread& w = theWatchdog();
  std::thread ending;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (--w.users > 0) return;
    w.stopping = true;
    ending = std::move(w.thread);
  }
  w.wake.notify_all();
  if (ending.joinable()) ending.join();
}

void bypassRunawayEffect(effectHost* host, effectInstance* fx) {
  fx->bypassed = 1;
  if (!host) return;
  // An effect not in the queue yet is named by the place it will take.
  int position = queueLength(host);
  for (int i = 0; i < queueLength(host); i++)
    if (host->queue[i] == fx) position = i;
  std::snprintf(host->statusText, sizeof host->statusText, "Effect %d stopped: code ran too long (bypassed)",
                position + 1);
  host->redrawPending = 1;
}
