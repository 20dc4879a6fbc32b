// The watchdog: effect code that runs longer than its budget is told to
// stop (vm/vmStop.h), so a runaway loop costs a short dropout instead of
// freezing audio and interface together.
//
// Code runs in timed runs: one per effect per block on the audio thread,
// one per slider change or state save on the interface. At most one run is
// under way at a time in the process (effect code only runs under the host
// lock). The runner marks its start and end; the watchdog's own thread
// looks at the run now and then and raises the stop bit once the run has
// used more processor time than its budget. Processor time rather than
// wall time, so that a thread the system put aside for a while is never
// taken for a runaway.
//
// A signal that ends the program (SIGINT, SIGTERM) halts every run at once
// and every run after it, so a render or the program ends promptly
// whatever the effects do.

// Budgets of the three kinds of run.
#pragma once

#include <cstdint>

struct effectHost;
struct effectInstance;

constexpr int64_t kInterfaceBudgetNs = 2000000000;  // @init, @slider, @serialize from the interface
constexpr int64_t kRenderBudgetNs = 2000000000;     // each effect's call in an offline render
constexpr int kAudioBudgetCycles = 4;               // @block and @sample on the audio thread: four device cycles
// (an effect's first chunk after a load or a slider change runs @init and
// @slider on the audio thread too, with the interface's budget)

enum class runEnd { completed, timedOut, halted };

// Starts a timed run on this thread with a budget of processor time. Runs
// do not nest. Allocates nothing and makes no system call, so the audio
// thread may use it.
void watchdogBegin(int64_t budgetNs);
// Ends the run: whether it completed, was stopped for running too long, or
// was halted by a signal.
runEnd watchdogEnd();

// From a signal handler: halts the running section and every later one.
// Async-signal-safe.
void watchdogHalt();
// Whether a signal has halted effect code.
bool watchdogHalted();
// Lets effect code run again after a halt (tests).
void watchdogClearHalt();

// Keeps the watchdog's thread running while at least one guard lives.
// Without one, runs are still marked and halts still work, but nothing
// times them.
class watchdogGuard {
 public:
  watchdogGuard();
  ~watchdogGuard();
  watchdogGuard(const watchdogGuard&) = delete;
  watchdogGuard& operator=(const watchdogGuard&) = delete;
};

// An effect whose code the watchdog stopped for running too long: it is
// bypassed, so it cannot hold up the audio or the interface again, and the
// player is told which one.

// Bypasses fx and puts "Effect %d stopped: code ran too long (bypassed)"
// (its 1-based queue position) in statusText, with a redraw pending. Caller
// holds the host lock.
void bypassRunawayEffect(effectHost* host, effectInstance* fx);
