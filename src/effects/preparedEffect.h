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
// loadEffect (effects/loadEffect.h) does all three in one call.
#pragma once

#include <array>
#include <string>

#include "effects/effectInstance.h"
#include "effects/effectParse.h"

struct effectHost;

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
