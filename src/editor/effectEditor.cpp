#include "editor/effectEditor.h"

#include "editor/helpPages.h"

effectEditor::effectEditor(effectInstance* fx, effectHost* h, int dataMode)
    : dataFileMode(dataMode), host(h), effect(fx),
      help(dataMode == 1 ? dataFileHelpSet() : effectHelpSet()) {}
