#include "app/processEffect.h"

#include "effects/sampleConversion.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "vm/compiledCode.h"
#include "vm/memory.h"
#include "vm/vm.h"
#include "vm/vmStop.h"

namespace {

// Work left for this effect by the interface, by a preset load or by a
// format change, done before its next @block. A section told to stop ends
// the work: nothing more of the effect runs in this chunk.
void runPendingWork(effectInstance* fx) {
  if (fx->pendingRuns & kPendingInit) vmExecute(fx->initCode);
  if (!fx->pendingStatePath.empty()) {
    // A state file is read through slot 0 as raw floats; an empty or
    // unreadable one is dropped quietly and @serialize does not run.
    if (fx->serializeCode && !vmStopRequested()) {
      fileSlot* slot = &fx->files[0];
      if (fileSlotOpen(slot, fx->pendingStatePath.c_str(), -1) && slot->remaining > 0)
        vmExecute(fx->serializeCode);
      fileSlotClose(slot);
    }
    fx->pendingStatePath.clear();
  }
  // Read again: @init or @serialize may have asked for slider changes.
  const int runs = vmStopRequested() ? 0 : fx->pendingRuns;
  if (runs & kPendingSliders) updateSliders(fx, 0xff);
  else if (runs > kPendingRestart) updateSliders(fx, runs >> kPendingSliderShift);
  fx->pendingRuns = 0;
}

// The frame loop for one sample format, so the conversions compile to
// straight code. Stereo frames fill spl0 and spl1; a mono frame puts its one
// sample in both and only spl0 is heard.
// Frames between the chunk and the work buffer, for code that runs a whole
// block of frames in one call.
template <int Bps>
void chunkToDoubles(const unsigned char* p, double* w, int frames, int nch) {
  constexpr int width = bytesPerSample(Bps);
  for (int i = 0, n = frames * nch; i < n; i++, p += width) w[i] = sampleToDouble(p, Bps);
}

template <int Bps>
void doublesToChunk(const double* w, unsigned char* p, int frames, int nch) {
  constexpr int width = bytesPerSample(Bps);
  for (int i = 0, n = frames * nch; i < n; i++, p += width) sampleFromDouble(p, Bps, w[i]);
}

// The same work as the frame loop below, when the code has a loop of its
// own: the chunk goes through the work buffer, in pieces when the buffer is
// smaller than the chunk (only possible when this effect is both first and
// last, so nothing else lives there). false when the code cannot.
template <int Bps>
bool blockLoop(compiledCode* code, unsigned char* chunk, int frames, int nch, std::span<double> workBuf,
               int flags) {
  const bool first = flags & kChainFirst, last = flags & kChainLast;
  const int fit = static_cast<int>(workBuf.size() / nch);
  if (!code || !code->runFrames || fit < 1 || (nch != 1 && nch != 2)) return false;
  const int frameBytes = nch * bytesPerSample(Bps);
  for (int done = 0; done < frames;) {
    const int n = frames - done < fit ? frames - done : fit;
    unsigned char* p = chunk + static_cast<size_t>(done) * frameBytes;
    if (first) chunkToDoubles<Bps>(p, workBuf.data(), n, nch);
    vmRunFrames(code, workBuf.data(), n, nch);
    // Code told to stop leaves the frame it was in, and those after it, as
    // they came; they are passed on like the rest.
    if (last) doublesToChunk<Bps>(workBuf.data(), p, n, nch);
    if (vmStopRequested()) break;
    done += n;
  }
  return true;
}

// An effect whose code has been told to stop passes the rest of the chunk
// on unchanged, as the bypassed effect it is about to become: the chain
// after it hears what it was given.
template <int Bps>
void sampleLoop(effectInstance* fx, unsigned char* chunk, int frames, int nch,
                std::span<double> workBuf, int flags, double* spl0, double* spl1) {
  constexpr int width = bytesPerSample(Bps);
  const bool stereo = nch == 2;
  const bool first = flags & kChainFirst, last = flags & kChainLast;
  compiledCode* code = vmStopRequested() ? nullptr : fx->sampleCode;
  if (!code && first == last) return;  // nothing would change
  if (blockLoop<Bps>(code, chunk, frames, nch, workBuf, flags)) return;
  unsigned char* p = chunk;
  double* w = workBuf.data();
  const auto takeFrame = [&] {
    if (first) {
      *spl0 = sampleToDouble(p, Bps);
      *spl1 = stereo ? sampleToDouble(p + width, Bps) : *spl0;
    } else {
      *spl0 = w[0];
      *spl1 = stereo ? w[1] : w[0];
    }
  };
  for (int f = 0; f < frames; f++) {
    takeFrame();
    if (code) {
      vmExecute(code);
      if (vmStopRequested()) {
        code = nullptr;
        takeFrame();
      }
    }
    if (last) {
      sampleFromDouble(p, Bps, *spl0);
      if (stereo) sampleFromDouble(p + width, Bps, *spl1);
    } else {
      w[0] = *spl0;
      if (stereo) w[1] = *spl1;
    }
    p += nch * width;
    w += nch;
  }
}

}  // namespace

void processEffect(effectInstance* fx, unsigned char* chunk, int bytes, std::span<double> workBuf,
                   int flags, double& trigger) {
  if (fx->pendingRuns != 0 || !fx->pendingStatePath.empty()) runPendingWork(fx);
  const bool stopped = vmStopRequested();

  // An effect without a context has no variables; local cells keep the
  // chain going through it unchanged.
  double local0 = 0, local1 = 0, localTrigger = 0, localBlock = 0;
  double* spl0 = fx->spl0 ? fx->spl0 : &local0;
  double* spl1 = fx->spl1 ? fx->spl1 : &local1;
  double* triggerCell = fx->trigger ? fx->trigger : &localTrigger;
  double* samplesblock = fx->samplesblock ? fx->samplesblock : &localBlock;

  *triggerCell = trigger;
  const int frameBytes = fx->nch * bytesPerSample(fx->bps);
  int frames = frameBytes > 0 && bytes > 0 ? bytes / frameBytes : 0;
  *samplesblock = frames;

  if (!stopped) vmExecute(fx->blockCode);
  if (fx->vm) vmApplyFreeMark(fx->vm);

  if (sampleFormatProcessed(fx->bps, fx->nch)) {
    // The work buffer is sized for the host's chunk; never run past it.
    if (flags != (kChainFirst | kChainLast)) {
      const int fit = static_cast<int>(workBuf.size() / fx->nch);
      if (frames > fit) frames = fit;
    }
    switch (fx->bps) {
      case kSamplePcm16: sampleLoop<kSamplePcm16>(fx, chunk, frames, fx->nch, workBuf, flags, spl0, spl1); break;
      case kSamplePcm24: sampleLoop<kSamplePcm24>(fx, chunk, frames, fx->nch, workBuf, flags, spl0, spl1); break;
      case kSamplePcm32: sampleLoop<kSamplePcm32>(fx, chunk, frames, fx->nch, workBuf, flags, spl0, spl1); break;
      case kSampleFloat: sampleLoop<kSampleFloat>(fx, chunk, frames, fx->nch, workBuf, flags, spl0, spl1); break;
    }
  }

  trigger = *triggerCell;
  if (fx->vm) vmApplyFreeMark(fx->vm);
}
