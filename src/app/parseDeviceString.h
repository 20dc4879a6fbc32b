#pragma once

#include "app/ioProcs.h"

// devno[,outdevno][:inbuf[,inch[,inch2]][:outbuf[,outch[,outch2]]]]
// Numbers stop at the first non-digit; a missing one reads as 0. Buffer and
// channel parts that are absent keep the values sel already holds.
void parseDeviceString(const char* text, int* inDevice, int* outDevice, channelSelection* sel);
// The same on the streamer's process-wide selection.
void parseDeviceString(const char* text, int* inDevice, int* outDevice);
