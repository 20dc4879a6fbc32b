#include "effects/effectHost.h"

// Kept apart from the host operations so that the audio callbacks can be
// linked and driven without the rest of the host.
effectHost* volatile theHost = nullptr;
