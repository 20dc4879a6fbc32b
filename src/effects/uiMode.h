// The screen modes the host records in uiMode: each selects the key
// handler of one screen or prompt. The numbers are stable; tests and the
// footboard's button translation name them.
#pragma once

enum uiMode : int {
  modeMain = 0,                   // main screen with the key legend
  modeAddEffect = 1,              // add-effect browser
  modeRemoveEffectFile = 2,       // add-effect browser asking y/N
  modeMove = 3,                   // main screen with the move prompt
  modeValueEntry = 4,             // main screen with the value prompt
  modePresetSave = 5,             // preset bank screen for saving
  modeWriteoutName = 6,           // main screen with the recording name prompt
  modeEffectEditor = 7,           // text editor on an effect
  modeScope = 8,                  // oscilloscope view
  modeKnobSelect = 9,             // main screen with the knob prompt
  modeRemovePresetFromSave = 10,  // preset bank screen asking y/N
  modePresetLoad = 11,            // preset bank screen for loading
  modeRemovePresetFromLoad = 12,  // preset bank screen asking y/N
  modeRenamePreset = 13,          // preset bank screen with a description prompt
  modeDataBrowser = 14,           // data file browser of a file slider
  modeDataEditor = 15,            // text editor on a data file
  modeRemoveDataFile = 16,        // data file browser asking y/N
  modeOverwriteTake = 17,         // main screen asking y/N before a take replaces a file
};
