// Walking the selection over the main screen: Down and Up go through every
// slider line of every effect, Page Down and Page Up jump whole effects and
// keep each effect's own selected slider.
#pragma once

struct effectHost;
struct effectInstance;

void selectNext(effectHost* host, int byEffect);
void selectPrevious(effectHost* host, int byEffect);

// The first or last slider of fx that exists; -1 when it has none.
int firstExistingSlider(const effectInstance& fx);
int lastExistingSlider(const effectInstance& fx);
