/*
 * Defines the one stop word, zero while no timed run is under way.
 */
#include "vm/vmStop.h"

std::atomic<uint64_t> vmStopWord{0};
