/*
 * Builds the two page sets that the editors hand to the viewer.
 */
#include "editor/helpPages.h"

helpState effectHelpSet() {
  return {4, {helpEffectControlsPage, helpEffectFormatPage, helpCodeFormatPage, helpReferencePage}};
}

helpState dataFileHelpSet() { return {2, {helpDataControlsPage, helpTextFileFormatPage, {}, {}}}; }
