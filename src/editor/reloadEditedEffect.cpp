#include "editor/effectEditing.h"
#include "editor/effectEditor.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"

// The loader parses the editor's lines instead of the file and rebuilds the
// instance in place: slider values, memory, open files and read file lists
// stay, and @init runs again only when its text changed.
void reloadEditedEffect(effectHost* host, effectEditor* ed, effectInstance* fx) {
  loadEffect(host, fx->name, fx, false, &ed->lines);
}
