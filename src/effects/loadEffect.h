// Loading an effect: finding its file (or taking the editor's lines),
// parsing it, creating or reloading the instance, compiling its sections and
// reporting the first problem in the host's statusText.
#pragma once

#include <string>

#include "effects/effectParse.h"

struct effectHost;
struct effectInstance;

// name is relative to effectsDir. With editorLines the lines are parsed
// instead of a file. With existing that instance is rebuilt in place (its
// slider values, memory, file slots and read file lists stay). With create a
// missing file is made from the new-effect template. Returns the instance
// (new ones are owned by the caller: deleteEffect, or the queue) or nullptr
// when the file was not found.
//
// Caller holds the host lock, or no audio runs. Inside a keyboard pass the
// reading, compiling and freeing happen with the pass's hold given up
// (effects/preparedEffect.h has the steps one by one); the lock is held
// again on return.
effectInstance* loadEffect(effectHost* host, const std::string& name, effectInstance* existing,
                           bool create, const editorLineList* editorLines);
