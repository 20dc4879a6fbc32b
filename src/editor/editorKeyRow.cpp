/*
 * Builds the editor's bottom rows as coloured screenRow values: the key hints (or a selecting
 * notice), the status text, a message cut to the screen width, and the current prompt with what
 * has been typed into it. editorPromptText and editorPromptInput both switch on promptState, and
 * editorDrawPrompt joins their results into the prompt row.
 */
#include <cstdio>

#include "editor/editorRows.h"
#include "editor/editorShared.h"
#include "effects/effectHost.h"
#include "ui/uiState.h"

screenRow editorKeyRow(const effectEditor* ed) {
  const uiAttr keys = ed->host->ui->colorAttr[colorKeys];
  screenRow row;
  row.clearAttr = keys;
  // While selecting, the notice replaces all the hints.
  if (ed->selecting) {
    row.add("SELECTING - ESC-cancel, Ctrl+C,X,V, etc", keys);
    return row;
  }
  // Reads "KEYS: F1(Help) Ctrl+Save Ctrl+Quit Ctrl+sElect" with the keys
  // in bold.
  row.add("KEYS: ", keys).add("F1", keys | kAttrBold).add("(Help) ", keys);
  row.add("Ctrl+S", keys | kAttrBold).add("ave ", keys);
  row.add("Ctrl+Q", keys | kAttrBold).add("uit ", keys);
  row.add("Ctrl+", keys | kAttrBold).add("s", keys).add("E", keys | kAttrBold).add("lect ", keys);
  return row;
}

std::string editorStatusText(const effectEditor* ed) {
  char text[96];
  std::snprintf(text, sizeof text, "Line %d/%d, Col %d [%s%s]%s", ed->cursorLine + 1,
                static_cast<int>(ed->lines.size()), ed->cursorCol, overwriteMode ? "OVR" : "INS",
                autoRecompile && !ed->dataFileMode ? "-R" : "", editorModified(ed) ? "M" : "");
  return text;
}

screenRow editorMessageRow(const effectEditor* ed, const std::string& text, int cols) {
  screenRow row;
  if (!text.empty())
    row.add(text.substr(0, static_cast<size_t>(std::max(cols - 2, 0))), ed->host->ui->colorAttr[colorPrompt]);
  return row;
}

screenRow editorPromptRow(const effectEditor* ed, const std::string& prompt, const std::string& typed) {
  screenRow row;
  row.add(prompt + typed, ed->host->ui->colorAttr[colorPrompt]);
  return row;
}

std::string editorPromptText(const effectEditor* ed) {
  switch (ed->promptState) {
    case editorPrompt::savePrompt: return "Effect modified: Save (y/n/C)? ";
    case editorPrompt::findFresh:
    case editorPrompt::findTyping: return "Find string (ESC to cancel): ";
    case editorPrompt::saveAsName: return "Save as new name (ESC to cancel): ";
    case editorPrompt::confirmCreate:
      return ed->dataFileMode ? "Create new data file (changes to last data file will be lost)? (Y/n)? "
                              : "Create new effect (changes to last effect will be lost)? (Y/n)? ";
    case editorPrompt::confirmOverwrite:
      return ed->dataFileMode ? "New data file name already exists, overwrite? (y/N)? "
                              : "New effect name already exists, overwrite? (y/N)? ";
    case editorPrompt::editing:
    // Editing and help have no prompt, so their text is empty.
    case editorPrompt::help: break;
  }
  return "";
}

std::string editorPromptInput(const effectEditor* ed) {
  switch (ed->promptState) {
    case editorPrompt::findFresh:
    case editorPrompt::findTyping: return findString;
    case editorPrompt::saveAsName: return ed->nameBuffer;
    default: return "";
  }
}
