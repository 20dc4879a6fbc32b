// The per-cycle callbacks of the streamer: pick two channels of the device
// buffers into an interleaved stereo float block, run it through the chain,
// and put the result back, directly (one device) or through the block FIFO
// (two devices).
#pragma once

#include <cstddef>

#include "app/audioDevice.h"

// Which buffer and channels of each device carry the stereo pair; set by
// parseDeviceString, kept between calls.
struct channelSelection {
  int inBuffer = 0, inch = 0, inch2 = 1;
  int outBuffer = 0, outch = 0, outch2 = 1;
};
extern channelSelection ioChannels;

// More unread bytes than this in the FIFO and input cycles are dropped:
// about one second of stereo float at 48 kHz.
constexpr int kBlockFifoLimit = 383999;

void duplexIOProc(const audioBufferList* in, audioBufferList* out, void* client);
void inputIOProc(const audioBufferList* in, audioBufferList* out, void* client);
void outputIOProc(const audioBufferList* in, audioBufferList* out, void* client);

// Moves the unread bytes of the FIFO to its front.
void compactBlockFifo();

// Makes room for the largest block expected before the device starts, so
// the callbacks do not allocate once running.
void prepareIOBuffers(int blockBytes);
// The FIFO's state, for tests and the main screen.
int blockFifoBytes();
int blockFifoReadPosition();
int blockFifoSize();
// Empties the FIFO and forgets the scratch block (tests, between streams).
void resetIOState();

// devno[,outdevno][:inbuf[,inch[,inch2]][:outbuf[,outch[,outch2]]]]
// Numbers stop at the first non-digit; a missing one reads as 0. Buffer and
// channel parts that are absent keep the values sel already holds.
void parseDeviceString(const char* text, int* inDevice, int* outDevice, channelSelection* sel);
// The same on the streamer's process-wide selection.
void parseDeviceString(const char* text, int* inDevice, int* outDevice);
