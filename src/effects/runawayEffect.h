// An effect whose code the watchdog stopped for running too long: it is
// bypassed, so it cannot hold up the audio or the interface again, and the
// player is told which one.
#pragma once

struct effectHost;
struct effectInstance;

// Bypasses fx and puts "Effect %d stopped: code ran too long (bypassed)"
// (its 1-based queue position) in statusText, with a redraw pending. Caller
// holds the host lock.
void bypassRunawayEffect(effectHost* host, effectInstance* fx);
