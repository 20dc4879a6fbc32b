// MIDI control: opening and closing the inputs, and the interface pass's
// share: draining what they delivered and carrying out what it asks for.
#include "midi/midi.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/passUnlock.h"
#include "effects/sliderDef.h"
#include "effects/uiMode.h"
#include "footboard/knob.h"
#include "midi/alsaSeqInput.h"
#include "midi/jackMidiInput.h"
#include "midi/midiControl.h"
#include "midi/translateMidi.h"
#include "ui/mainPrompts.h"
#include "ui/mainScreen.h"
#include "ui/mainScreenRows.h"
#include "ui/presetBank.h"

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

// Which screens let MIDI change what they show. Knob moves and triggers act
// everywhere, as the footboard's knobs and the editor's trigger buttons do:
// they change sounds, not screens. Presets and banks are held back where
// the player is in the middle of something a load would pull away:
// - in an editor (its text belongs to an effect of the queue), a Program
//   Change is ignored; a Bank Select changes the bank (the footboard shows
//   it) but draws nothing;
// - under a y/N question or the preset description prompt (the answer is
//   about a file of the screen behind), a Program Change is ignored; where
//   that file is a preset of the shown bank, a Bank Select leaves the bank
//   alone too (it is still counted from by later Program Changes);
// - on a browser or a prompt, a Program Change goes back to the main screen
//   first, as the footboard's preset buttons do. On the save screen it
//   loads too: a program change never saves.

namespace {

bool inEditor(int mode) { return mode == modeEffectEditor || mode == modeDataEditor; }
bool onPresetScreen(int mode) { return mode == modePresetSave || mode == modePresetLoad; }

bool isQuestion(int mode) {
  switch (mode) {
    case modeRemoveEffectFile: case modeRemoveDataFile: case modeRemovePresetFromSave:
    case modeRemovePresetFromLoad: case modeRenamePreset: case modeOverwriteTake:
      return true;
    default:
      return false;
  }
}

// A question or description about a preset of the shown bank is pending:
// switching the bank under it would point the answer at another preset.
bool asksAboutPresetOfBank(int mode) {
  return mode == modeRemovePresetFromSave || mode == modeRemovePresetFromLoad || mode == modeRenamePreset;
}

void setStatus(effectHost* host, const std::string& text) {
  std::snprintf(host->statusText, sizeof host->statusText, "%s", text.c_str());
}

// The map is written with the pass's hold on the host lock given up: the
// file is synced to the disk, which can take longer than an audio cycle.
// Returns what the message line should add, empty when all went well.
std::string storeMapping(effectHost* host, midiControl* control) {
  if (control->mapPath.empty()) return " (not saved: the MIDI map file could not be read)";
  bool saved;
  {
    passUnlock unlocked(host);
    saved = saveMidiMap(control->mapPath, control->map);
  }
  return saved ? std::string() : " (cannot write '" + control->mapPath + "')";
}

void learn(effectHost* host, midiControl* control, const midiAction& a) {
  if (host->uiMode != modeKnobSelect || !knobPromptSlider(host)) return;
  if (a.knob == 0) {
    // Left as a canceled prompt: the rest of the controller's sweep then
    // does nothing instead of repeating the message.
    setStatus(host, "No free knob for CC " + std::to_string(a.controller) + ": all eight are in use");
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, screenRedraw::whole);
    return;
  }
  std::string note;
  if (a.newMapping) {
    control->map.assign(a.controller, a.knob);
    note = storeMapping(host, control);
  }
  setStatus(host, "CC " + std::to_string(a.controller) + " -> knob " + std::to_string(a.knob) + note);
  // Answered as the digit would be: the slider takes the knob and the main
  // screen comes back, showing the message.
  handleKnobSelectKey(host, '0' + a.knob);
}

void selectBank(effectHost* host, midiControl* control, int bank) {
  control->bankBase = bank;
  const int mode = host->uiMode;
  if (asksAboutPresetOfBank(mode)) return;
  selectPresetBank(host, bank);
  if (onPresetScreen(mode)) redrawPresetBankScreen(host);
}

void loadPreset(effectHost* host, int bank, int slot) {
  const int mode = host->uiMode;
  if (inEditor(mode) || isQuestion(mode)) return;
  // The main screen is drawn by the load itself; the scope view stays, as
  // it does for F1 to F10.
  if (mode != modeMain && mode != modeScope) host->uiMode = modeMain;
  host->currentBank = bank;
  loadPresetSlot(host, slot);
}

}  // namespace

sliderDef* knobPromptSlider(effectHost* host) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx || !sliderExists(*fx, fx->selectedSlider)) return nullptr;
  return &fx->sliders[fx->selectedSlider];
}

void applyMidiAction(effectHost* host, midiControl* control, const midiAction& action) {
  switch (action.kind) {
    case midiAction::moveKnob: applyKnob(host, action.knob, action.position, knobMove::position); break;
    case midiAction::learn: learn(host, control, action); break;
    case midiAction::selectBank: selectBank(host, control, action.bank); break;
    case midiAction::loadPreset: loadPreset(host, action.bank, action.slot); break;
    case midiAction::fireTrigger: host->triggerPending |= 1 << action.trigger; break;
    case midiAction::none: break;
  }
}
