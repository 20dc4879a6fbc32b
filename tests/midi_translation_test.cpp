// From bytes to meaning: the byte-stream parser (running status, real-time
// bytes, system exclusive, cut messages), the translation of messages into
// actions, and the ALSA sequencer's events taking the same road.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi/midiParser.h"
#include "midi/seqEventBytes.h"
#include "midi/translateMidi.h"

namespace {

// Feeds every byte through one parser and keeps each message feed reports complete. Because the
// parser's state carries from byte to byte, running status, interleaved real-time bytes and cut
// messages all show in the result.
std::vector<midiMessage> parseAll(const std::vector<uint8_t>& bytes) {
  midiParser parser;
  std::vector<midiMessage> got;
  midiMessage m;
  for (uint8_t b : bytes)
    if (parser.feed(b, &m)) got.push_back(m);
  return got;
}

// Prints status, data1 and data2 as hex pairs, each message ended by ";". Messages with one data
// byte show data2 as 00. Each entry "XX XX XX;" takes 9 characters plus the terminator, within the
// 16 of text.
std::string show(const std::vector<midiMessage>& ms) {
  std::string s;
  char text[16];
  for (const midiMessage& m : ms) {
    std::snprintf(text, sizeof text, "%02X %02X %02X;", m.status, m.data1, m.data2);
    s += text;
  }
  return s;
}

// A byte of 0x80 or more starts a message and cuts any unfinished one, except real-time bytes
// (F8..FF), which pass through without effect. SysEx and system common bytes end running status,
// so later data bytes are dropped until a new status arrives.
TEST(MidiParser, RunningStatusRealTimeSysExAndCutMessages) {
  struct parseCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* want;
  } cases[] = {
      {"a control change", {0xB0, 0x15, 0x40}, "B0 15 40;"},
      {"running status repeats the controller message", {0xB0, 0x15, 0x40, 0x16, 0x50, 0x15, 0x7F},
       "B0 15 40;B0 16 50;B0 15 7F;"},
      {"running status with one-byte program changes", {0xC3, 0x05, 0x06}, "C3 05 00;C3 06 00;"},
      {"channel pressure has one data byte, pitch bend two", {0xD0, 0x40, 0xE1, 0x00, 0x40},
       "D0 40 00;E1 00 40;"},
      {"real-time bytes inside a message change nothing", {0x90, 0xF8, 0x3C, 0xFE, 0x7F, 0xFA, 0x3D, 0xFF, 0x00},
       "90 3C 7F;90 3D 00;"},
      {"data before any status is ignored", {0x15, 0x40, 0xB0, 0x15, 0x40}, "B0 15 40;"},
      {"a message cut by a new status is dropped", {0xB0, 0x15, 0x90, 0x3C, 0x7F}, "90 3C 7F;"},
      {"a message cut at the end yields nothing", {0xB0, 0x15}, ""},
      {"SysEx is skipped whole", {0xF0, 0x7E, 0x15, 0x40, 0xF7, 0xB0, 0x15, 0x40}, "B0 15 40;"},
      {"SysEx cancels running status", {0xB0, 0x15, 0x40, 0xF0, 0x01, 0x02, 0xF7, 0x16, 0x50}, "B0 15 40;"},
      {"SysEx ended by a status without F7", {0xF0, 0x01, 0x02, 0xC0, 0x07}, "C0 07 00;"},
      {"real time inside SysEx", {0xF0, 0x01, 0xF8, 0x02, 0xF7, 0xC0, 0x07}, "C0 07 00;"},
      {"system common data is skipped and cancels running status",
       {0xB0, 0x15, 0x40, 0xF2, 0x10, 0x20, 0x16, 0x50, 0xF1, 0x05, 0xF3, 0x01, 0xF6, 0x33}, "B0 15 40;"},
      {"undefined status bytes own no data", {0xF4, 0x10, 0xF5, 0x20, 0xFD, 0xB0, 0x00, 0x01}, "B0 00 01;"},
  };
  for (const parseCase& c : cases) EXPECT_EQ(show(parseAll(c.bytes)), c.want) << c.what;
}

// Renders an action as text so a case compares as one string. loadPreset shows the bank as a
// letter, 'A' plus the bank index, followed by the slot; the slots in the cases below are counted
// from 1.
std::string show(const midiAction& a) {
  switch (a.kind) {
    case midiAction::none: return "none";
    case midiAction::moveKnob: return "knob " + std::to_string(a.knob) + " to " + std::to_string(a.position);
    case midiAction::learn:
      return "learn CC " + std::to_string(a.controller) + " knob " + std::to_string(a.knob) +
             (a.newMapping ? " new" : "");
    case midiAction::selectBank: return "bank " + std::to_string(a.bank);
    case midiAction::loadPreset: return "load " + std::string(1, char('A' + a.bank)) + std::to_string(a.slot);
    case midiAction::fireTrigger: return "trigger " + std::to_string(a.trigger);
  }
  return "?";
}

// Channels in the context are 1..16 while the status nibble is 0..15: 0xB1 is heard on channel 2.
// Channel 0 hears every channel.
midiContext listening(int channel = 0) {
  midiContext c;
  c.channel = channel;
  return c;
}

// knobsInUse is a bit mask in which bit k marks knob k as taken; knobs are bits 1..8.
midiContext learning(unsigned knobsInUse) {
  midiContext c;
  c.learning = true;
  c.knobsInUse = knobsInUse;
  return c;
}

// bankBase stands for a Bank Select received earlier, which program changes count from.
midiContext afterBankSelect(int bank) {
  midiContext c;
  c.bankBase = bank;
  return c;
}

// A control change value v moves its knob to v/127: 64 gives 0.503937. A program p loads the
// preset numbered bankBase*10 + p, which is bank n/10 and slot n%10+1: 127 is bank 12 (M), slot 8,
// and after bank 3, program 12 is 42, which is E3. Z10 is 259, so 260 falls past Z and does
// nothing. Note-ons 60..69 with a nonzero velocity fire triggers 0..9. Bank Select takes 0..25.
TEST(MidiTranslation, ControllersBanksProgramsNotesAndChannels) {
  // Bits 1 and 2 give a mask of 0x6. 0x1FE sets bits 1..8, every knob.
  const unsigned knobs1and2 = (1u << 1) | (1u << 2);
  const unsigned allKnobs = 0x1FEu;
  struct translateCase {
    const char* what;
    midiMessage m;
    midiContext context;
    const char* want;
  } cases[] = {
      {"default map: CC 21 turns knob 1", {0xB0, 21, 0}, listening(), "knob 1 to 0.000000"},
      {"CC 28 turns knob 8, 127 is the top", {0xB0, 28, 127}, listening(), "knob 8 to 1.000000"},
      {"the middle", {0xB0, 24, 64}, listening(), "knob 4 to 0.503937"},
      {"an unmapped controller does nothing", {0xB0, 74, 10}, listening(), "none"},
      {"Bank Select picks a bank", {0xB0, 0, 3}, listening(), "bank 3"},
      {"Bank Select Z", {0xB0, 0, 25}, listening(), "bank 25"},
      {"Bank Select past Z", {0xB0, 0, 26}, listening(), "none"},
      {"Bank Select's low byte is no knob", {0xB0, 32, 5}, listening(), "none"},
      {"all notes off is no knob", {0xB0, 123, 0}, listening(), "none"},
      {"program 0 is A1", {0xC0, 0}, listening(), "load A1"},
      {"program 9 is A10", {0xC0, 9}, listening(), "load A10"},
      {"program 10 is B1", {0xC0, 10}, listening(), "load B1"},
      {"program 127 is M8", {0xC0, 127}, listening(), "load M8"},
      {"after Bank Select D, program 4 is D5", {0xC0, 4}, afterBankSelect(3), "load D5"},
      {"after Bank Select D, program 12 runs on to E3", {0xC0, 12}, afterBankSelect(3), "load E3"},
      {"Z10 is the last", {0xC0, 9}, afterBankSelect(25), "load Z10"},
      {"programs past Z10 are ignored", {0xC0, 10}, afterBankSelect(25), "none"},
      {"C4 fires trigger 0", {0x90, 60, 100}, listening(), "trigger 0"},
      {"A4 fires trigger 9", {0x90, 69, 1}, listening(), "trigger 9"},
      {"B3 is below the triggers", {0x90, 59, 100}, listening(), "none"},
      {"A#4 is above them", {0x90, 70, 100}, listening(), "none"},
      {"velocity 0 is a note off", {0x90, 60, 0}, listening(), "none"},
      {"note off fires nothing", {0x80, 60, 64}, listening(), "none"},
      {"pitch bend does nothing", {0xE0, 0, 64}, listening(), "none"},
      {"aftertouch does nothing", {0xA0, 60, 64}, listening(), "none"},
      {"channel 2 heard on channel 2", {0xB1, 21, 127}, listening(2), "knob 1 to 1.000000"},
      {"channel 1 not heard on channel 2", {0xB0, 21, 127}, listening(2), "none"},
      {"program on another channel", {0xC0, 1}, listening(2), "none"},
      {"note on another channel", {0x9F, 60, 100}, listening(15), "none"},
      {"channel 16 heard on channel 16", {0x9F, 60, 100}, listening(16), "trigger 0"},
      {"every channel heard with 0", {0xCF, 1}, listening(0), "load A2"},
      {"learning a mapped controller gives its knob", {0xB0, 23, 5}, learning(knobs1and2), "learn CC 23 knob 3"},
      {"learning a new controller takes the first free knob", {0xB0, 74, 5}, learning(knobs1and2),
       "learn CC 74 knob 3 new"},
      {"learning with every knob taken", {0xB0, 74, 5}, learning(allKnobs), "learn CC 74 knob 0 new"},
      {"Bank Select while learning still picks a bank", {0xB0, 0, 2}, learning(0), "bank 2"},
      {"notes while learning still fire", {0x90, 61, 9}, learning(0), "trigger 1"},
  };
  // A default map (CC 21..28 to knobs 1..8) is used for every case.
  const midiMap map;
  for (const translateCase& c : cases) EXPECT_EQ(show(translateMidi(c.m, c.context, map)), c.want) << c.what;
}

// firstFreeKnob returns the lowest knob from 1 to 8 whose bit is clear, or 0 when all eight are
// set. 0x1FE without bit 8 is 0xFE, so knob 8 is the first free one.
TEST(MidiTranslation, FreeKnobsAndALearnedMap) {
  EXPECT_EQ(firstFreeKnob(0), 1);
  EXPECT_EQ(firstFreeKnob(1u << 1), 2);
  EXPECT_EQ(firstFreeKnob(0x1FEu & ~(1u << 8)), 8);
  EXPECT_EQ(firstFreeKnob(0x1FEu), 0);
  EXPECT_EQ(firstFreeKnob(1u << 9), 1) << "knob 9 is beyond the eight";

  midiMap map;
  ASSERT_TRUE(map.assign(74, 3));
  // Two controllers may share a knob: 74 is added to knob 3 while CC 23 keeps it. Learning a
  // controller that is already mapped reports its knob without "new", even with every knob in use.
  EXPECT_EQ(show(translateMidi({0xB0, 74, 127}, listening(), map)), "knob 3 to 1.000000");
  EXPECT_EQ(show(translateMidi({0xB0, 23, 0}, listening(), map)), "knob 3 to 0.000000") << "CC 23 keeps its knob";
  EXPECT_EQ(show(translateMidi({0xB0, 74, 1}, learning(0x1FEu), map)), "learn CC 74 knob 3");
}

// The event is zero-initialised, so any field a helper does not set is 0.
snd_seq_event_t seqEvent(snd_seq_event_type_t type) {
  snd_seq_event_t e{};
  e.type = type;
  return e;
}

snd_seq_event_t seqNote(snd_seq_event_type_t type, int channel, int note, int velocity) {
  snd_seq_event_t e = seqEvent(type);
  e.data.note.channel = static_cast<unsigned char>(channel);
  e.data.note.note = static_cast<unsigned char>(note);
  e.data.note.velocity = static_cast<unsigned char>(velocity);
  return e;
}

snd_seq_event_t seqControl(snd_seq_event_type_t type, int channel, unsigned param, int value) {
  snd_seq_event_t e = seqEvent(type);
  e.data.control.channel = static_cast<unsigned char>(channel);
  e.data.control.param = param;
  e.data.control.value = value;
  return e;
}

// seqEventBytes writes up to three bytes and returns how many it wrote; values out of MIDI range,
// and event types it does not carry, give 0. The 0xAA fill means a byte the function failed to
// write shows up as AA rather than as a plausible 0. For a 14-bit controller only numbers up to 31
// pass, sending the coarse half value>>7: (3<<7)|5 gives 3.
TEST(MidiSequencerEvents, BecomeTheBytesOfTheirMessages) {
  struct seqCase {
    const char* what;
    snd_seq_event_t event;
    std::vector<uint8_t> want;
  } cases[] = {
      {"note on", seqNote(SND_SEQ_EVENT_NOTEON, 2, 60, 100), {0x92, 60, 100}},
      {"note with a duration", seqNote(SND_SEQ_EVENT_NOTE, 0, 61, 90), {0x90, 61, 90}},
      {"note off", seqNote(SND_SEQ_EVENT_NOTEOFF, 15, 60, 0), {0x8F, 60, 0}},
      {"note number out of range", seqNote(SND_SEQ_EVENT_NOTEON, 0, 200, 100), {}},
      {"controller", seqControl(SND_SEQ_EVENT_CONTROLLER, 0, 21, 127), {0xB0, 21, 127}},
      {"controller value out of range", seqControl(SND_SEQ_EVENT_CONTROLLER, 0, 21, 128), {}},
      {"negative controller value", seqControl(SND_SEQ_EVENT_CONTROLLER, 0, 21, -1), {}},
      {"controller number out of range", seqControl(SND_SEQ_EVENT_CONTROLLER, 0, 300, 1), {}},
      {"14-bit Bank Select gives its coarse half", seqControl(SND_SEQ_EVENT_CONTROL14, 4, 0, (3 << 7) | 5),
       {0xB4, 0, 3}},
      {"14-bit controller past 31", seqControl(SND_SEQ_EVENT_CONTROL14, 0, 40, 100), {}},
      {"program change", seqControl(SND_SEQ_EVENT_PGMCHANGE, 15, 0, 12), {0xCF, 12}},
      {"program out of range", seqControl(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 128), {}},
      {"system exclusive is skipped", seqEvent(SND_SEQ_EVENT_SYSEX), {}},
      {"clock is skipped", seqEvent(SND_SEQ_EVENT_CLOCK), {}},
      {"a subscription notice is skipped", seqEvent(SND_SEQ_EVENT_PORT_SUBSCRIBED), {}},
      {"pitch bend is skipped", seqControl(SND_SEQ_EVENT_PITCHBEND, 0, 0, 100), {}},
  };
  for (const seqCase& c : cases) {
    uint8_t bytes[3] = {0xAA, 0xAA, 0xAA};
    const int n = seqEventBytes(c.event, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.want) << c.what;
  }
}

// translateMidi does not change the context: the caller keeps the bank. Bank Select 2 then program
// 4 is 2*10+4 = 24, which is C5. The sensing event yields no bytes, CC 25 at 127 puts knob 5 at
// the top, and note 63 is trigger 3.
TEST(MidiSequencerEvents, TakeTheSameRoadAsJackBytes) {
  // Events from the sequencer, one after another through one parser, as the
  // reader thread and the interface pass handle them.
  const snd_seq_event_t events[] = {
      seqControl(SND_SEQ_EVENT_CONTROLLER, 0, 0, 2),  seqControl(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 4),
      seqEvent(SND_SEQ_EVENT_SENSING),                 seqControl(SND_SEQ_EVENT_CONTROLLER, 0, 25, 127),
      seqNote(SND_SEQ_EVENT_NOTEON, 0, 63, 80),
  };
  midiParser parser;
  midiContext context;
  const midiMap map;
  std::vector<std::string> got;
  for (const snd_seq_event_t& e : events) {
    uint8_t bytes[3];
    const int n = seqEventBytes(e, bytes);
    midiMessage m;
    for (int i = 0; i < n; i++) {
      if (!parser.feed(bytes[i], &m)) continue;
      const midiAction a = translateMidi(m, context, map);
      // Without storing the bank, the program change below would load A5 instead of C5.
      if (a.kind == midiAction::selectBank) context.bankBase = a.bank;
      got.push_back(show(a));
    }
  }
  EXPECT_EQ(got, (std::vector<std::string>{"bank 2", "load C5", "knob 5 to 1.000000", "trigger 3"}));
}

}  // namespace
