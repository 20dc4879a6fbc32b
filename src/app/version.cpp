#include "app/version.h"

// This is a string literal, so the returned pointer stays valid for the whole run.
const char* quarvelleVersion() { return "0.991"; }
