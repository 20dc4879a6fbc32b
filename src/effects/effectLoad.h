// Loading effects: finding an effect file, reading and compiling it
// without the host lock, committing it under the lock, and the one-call
// forms the interface, the render and presets use.
#pragma once

#include <array>
#include <string>

#include "effects/effectInstance.h"
#include "effects/effectParse.h"

struct effectHost;
struct effectInstance;

// Loading an effect: finding its file (or taking the editor's lines),
// parsing it, creating or reloading the instance, compiling its sections and
// reporting the first problem in the host's statusText.

// name is relative to effectsDir. With editorLines the lines are parsed
// instead of a file. With existing that instance is rebuilt in place (its
// slider values, memory, file slots and read file lists stay). With create a
// missing file is made from the new-effect template. Returns the instance
// (new ones are owned by the caller: deleteEffect, or the queue) or nullptr
// when the file was not found.
//
// Caller holds the host lock, or no audio runs. Inside a keyboard pass the
// reading, compiling and freeing happen with the pass's hold given up
// (the steps one by one are below); the lock is held
// again on return.
effectInstance* loadEffect(effectHost* host, const std::string& name, effectInstance* existing,
                           bool create, const editorLineList* editorLines);

// Loading an effect in two steps, so that the audio thread never waits for
// a file to be read or code to be compiled:
//
//   prepareEffect   finds and reads the file (or takes the editor's lines),
//                   parses it and compiles every section: into a new
//                   instance, or, for a reload, into code that waits beside
//                   the running instance. Runs without the host lock: inside
//                   a keyboard pass it gives up the pass's hold for its
//                   duration (host->passLock).
//   commitEffect    under the host lock, in time that does not depend on the
//                   effect's size: writes the load's message to statusText
//                   and hands over the new instance, or exchanges the
//                   reloaded instance's sections, sliders and names.
//   disposePrepared frees what the commit replaced (old code and texts) or
//                   what was never committed, again without the lock.
//
// loadEffect does all three in one call.

enum class prepareOutcome {
  nothing,   // no name and no editor: nothing happens, statusText stays
  notFound,  // message holds "File not found loading effect '%s'"
  ready,     // parsed and compiled; message holds the load's first message or ""
};

struct preparedEffect {
  prepareOutcome outcome = prepareOutcome::nothing;
  std::string message;
  effectInstance* fresh = nullptr;   // a new instance, in no queue yet; owned here until committed
  effectInstance* target = nullptr;  // a reload: the running instance to update
  // A reload's new parts: the sections by sectionIndex, the names (already
  // cut to their length) and the parse with the sliders and data file
  // names. After the commit they hold what was replaced.
  std::array<sectionBuild, 5> sections;
  std::string description, name;
  effectParse parse;

  preparedEffect() = default;
  preparedEffect(preparedEffect&& other) noexcept;
  preparedEffect& operator=(preparedEffect&&) = delete;
  ~preparedEffect();  // frees an uncommitted new instance and all leftovers
};

// name is relative to effectsDir; with editorLines the lines are parsed
// instead of a file; with existing that instance is to be reloaded in place;
// with create a missing file is made from the new-effect template. Touches
// no state the audio thread uses (a reload adds variables to the running
// effect's context, which running code never looks at).
preparedEffect prepareEffect(effectHost* host, const std::string& name, effectInstance* existing, bool create,
                             const editorLineList* editorLines);

// Caller holds the host lock (inside a keyboard pass it is held). Returns
// the new instance (now owned by the caller, who puts it in the queue), the
// reloaded one, or nullptr when nothing was loaded.
effectInstance* commitEffect(effectHost* host, preparedEffect& prepared);

// Frees prepared, giving up the keyboard pass's hold on the lock meanwhile.
void disposePrepared(effectHost* host, preparedEffect&& prepared);

// Adding an effect to the running queue, as the add-effect browser (and a
// live "-fx") does: the file is read and compiled without the host lock,
// and only the insertion happens under it.

// Loads name (relative to effectsDir; with create a missing file is made
// from the new-effect template) and inserts it at position, clamped to
// 0..queue length, bypassed when asked. Returns the effect, now in the
// queue, or nullptr with the loader's message in statusText.
//
// Caller holds the host lock (a keyboard pass, with host->passLock
// published), or no audio runs. The pass's hold is given up while the file
// is read and compiled and is held again on return: the queue and the
// effects may have been processed meanwhile, but only this thread changes
// the queue.
effectInstance* addEffect(effectHost* host, const std::string& name, int position, bool bypassed, bool create);

// Finding an effect by its file name anywhere below the effects directory,
// so that presets and typed names keep working after files move between
// subdirectories.

// Depth-first search below base/relative for a file named fileName
// (ignoring case). On success found holds its path relative to base.
bool findEffectFile(effectHost* host, const std::string& base, const std::string& relative,
                    const std::string& fileName, std::string& found);

// The text a new effect file starts with: a working one-slider gain, so that
// a freshly created effect is audible and shows every section.

extern const char kNewEffectTemplate[];
