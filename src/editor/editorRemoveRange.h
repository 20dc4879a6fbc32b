// Removing a range of text, the step shared by deleting the selection and
// cutting it. Lines of the range that are covered whole are removed; when
// text stays at both ends of a range over several lines, the two parts are
// joined into one line.
#pragma once

#include "editor/editorEdit.h"

void editorRemoveRange(effectEditor* ed, const textRange& r);
