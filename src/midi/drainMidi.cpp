#include "midi/drainMidi.h"

#include <cstdint>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/uiMode.h"
#include "midi/applyMidiAction.h"
#include "midi/midiControl.h"
#include "midi/translateMidi.h"

namespace {

// About 64 three-byte messages per input and pass, some 6400 a second:
// more than a MIDI cable carries.
constexpr size_t kBytesPerPass = 192;

// The sliders' knobs, as bits 1 to 8, leaving out the slider the knob
// prompt is open on (it is about to get a new one).
unsigned knobsInUse(const effectHost* host) {
  unsigned used = 0;
  for (int e = 0; e < queueLength(host); e++) {
    const effectInstance* fx = queueAt(host, e);
    for (int k = 0; k < 8; k++) {
      const sliderDef& s = fx->sliders[k];
      if (e == host->selectedEffect && k == fx->selectedSlider) continue;
      if (!s.description.empty() && s.knob >= 1 && s.knob <= kMidiKnobs) used |= 1u << s.knob;
    }
  }
  return used;
}

void actOn(effectHost* host, midiControl* control, const midiMessage& message) {
  midiContext context;
  context.channel = control->channel;
  context.bankBase = control->bankBase;
  context.learning = host->uiMode == modeKnobSelect && knobPromptSlider(host) != nullptr;
  if (context.learning) context.knobsInUse = knobsInUse(host);
  applyMidiAction(host, control, translateMidi(message, context, control->map));
}

void drainSource(effectHost* host, midiControl* control, midiSource* source) {
  uint8_t bytes[kBytesPerPass];
  const size_t n = source->ring.pop(bytes, sizeof bytes);
  midiMessage message;
  for (size_t i = 0; i < n; i++)
    if (source->parser.feed(bytes[i], &message)) actOn(host, control, message);
}

}  // namespace

void drainMidi(effectHost* host, midiControl* control) {
  drainSource(host, control, &control->jack);
  drainSource(host, control, &control->sequencer);
}
