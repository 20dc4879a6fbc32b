// The fixed help pages and the two sets of them: the effect editor shows
// four pages (editor keys, effect file format, code format, language
// reference), the data-file editor two (editor keys, text file format).
#pragma once

#include "editor/helpState.h"

extern const helpPage helpEffectControlsPage;  // "Editor Controls"
extern const helpPage helpEffectFormatPage;    // "Effect Format"
extern const helpPage helpCodeFormatPage;      // "Code format"
extern const helpPage helpReferencePage;       // "Reference"
extern const helpPage helpDataControlsPage;    // "Editor Controls"
extern const helpPage helpTextFileFormatPage;  // "Text File Format"

helpState effectHelpSet();
helpState dataFileHelpSet();
