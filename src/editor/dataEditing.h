// The data-file editor, opened from the data file browser on a text data
// file of the selected effect's file slider.
//
// The browser opens it with startDataEditing and, in modeDataEditor, hands
// every key to dataEditorKey. A negative result means the editor has been
// closed (and destroyed): the browser then takes the keyboard back
// (modeDataBrowser) and shows itself again on the slider's current file.
#pragma once

#include <string>

struct effectHost;
struct effectEditor;

// Opens the editor on `path` (dataDir + "/" + the slider's folder + name +
// ".txt") for the selected effect. With templateText, a missing file is
// created holding it and the slider's folder is read again; without, a
// file that cannot be opened opens nothing. On success the slider selects
// the file, the editor is drawn, host->ui->editor is set and the mode is
// modeDataEditor. Returns 0 when the editor opened, -1 when it did not.
int startDataEditing(effectHost* host, const std::string& path, const std::string* templateText);

// modeDataEditor: one key for the open editor. After a save the slider
// reads the file again ("Saved and reloaded file"). Returns the editor's
// result code; when it is negative the editor is gone (host->ui->editor is
// nullptr) and host->uiMode is modeDataBrowser.
int dataEditorKey(effectHost* host, int key);

// Makes the selected effect's file slider select the file the editor holds
// (reading its folder again first for a file just created), which also
// makes the effect read it anew. Nothing when the selected slider is no
// file slider.
enum class dataFolder { asListed, readAgain };
void selectEditedDataFile(effectHost* host, effectEditor* ed, dataFolder folder);
