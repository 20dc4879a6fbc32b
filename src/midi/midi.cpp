#include "midi/midi.h"

#include <cstdio>
#include <memory>
#include <string>

#include "effects/effectHost.h"
#include "midi/alsaSeqInput.h"
#include "midi/drainMidi.h"
#include "midi/jackMidiInput.h"
#include "midi/midiControl.h"

namespace {

// Process-wide, like the keyboard and the footboard port. The inputs are
// declared after the control, whose rings they write, so they go first.
std::unique_ptr<midiControl> control;
std::unique_ptr<jackMidiInput> jackInput;
std::unique_ptr<alsaSeqInput> seqInput;

}  // namespace

void midiOpen(effectHost* host, int channel) {
  midiClose();
  control = std::make_unique<midiControl>();
  control->channel = channel;
  const std::string mapPath = midiMapPath(host->rootDir);
  midiMapFile file = loadMidiMap(mapPath);
  control->map = file.map;
  // Learned assignments are not stored over a map that could not be read.
  if (file.readable) control->mapPath = mapPath;
  if (!file.problem.empty()) std::printf("%s\n", file.problem.c_str());

  jackInput = std::make_unique<jackMidiInput>(&control->jack.ring);
  if (jackInput->open()) std::printf("MIDI input: JACK port %s (quarvelle:midi_in)\n", jackInput->portName());
  seqInput = std::make_unique<alsaSeqInput>(&control->sequencer.ring);
  if (seqInput->open())
    std::printf("MIDI input: ALSA sequencer port %d:%d (Quarvelle)\n", seqInput->client(), seqInput->port());
  if (!jackInput->isOpen() && !seqInput->isOpen())
    std::printf("MIDI input: none (no JACK server, no ALSA sequencer)\n");
  else if (channel)
    std::printf("MIDI channel: %d\n", channel);
}

void midiClose() {
  jackInput.reset();
  seqInput.reset();
  control.reset();
}

void midiPoll(effectHost* host) {
  if (control) drainMidi(host, control.get());
}
