// The first rows of an effect's block in the effect area: its title and,
// when sections failed to compile, the "ERROR IN CODE:" line.
#pragma once

#include "ui/screenRow.h"

struct effectHost;
struct effectInstance;

// The colour of the block of effect `index`: the highlight while it is being
// moved, none while it (or the whole queue) is bypassed, else the colours
// of even and odd queue positions in turn.
uiAttr effectBlockAttr(const effectHost* host, int index, bool moving);

// "2. BYPASSING: Echo", with " [delay/echo]" while the strip is hidden; the
// selected effect without sliders is highlighted like a selected slider.
screenRow effectTitleRow(const effectHost* host, int index, int cols, bool moving);

bool hasCodeError(const effectInstance& fx);
// "ERROR IN CODE: init,onblock" naming the sections that failed.
screenRow codeErrorRow(const effectHost* host, const effectInstance& fx, int cols);

// True when slider k exists (it has a name).
bool sliderExists(const effectInstance& fx, int k);
