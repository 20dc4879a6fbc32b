#include "effects/applySliderChange.h"

#include "effects/effectInstance.h"
#include "effects/runawayEffect.h"
#include "effects/updateSliders.h"
#include "effects/watchdog.h"
#include "vm/vm.h"
#include "vm/vmStop.h"

void applySliderChange(effectInstance* fx, int mask) {
  // The interface waits for this code: it may take two seconds at most.
  watchdogBegin(kInterfaceBudgetNs);
  if (fx->pendingRuns & 2) vmExecute(fx->initCode);
  if (!vmStopRequested()) updateSliders(fx, mask);
  const runEnd end = watchdogEnd();
  if (fx->vm) vmApplyFreeMark(fx->vm);
  fx->pendingRuns = 0;
  if (end == runEnd::timedOut) bypassRunawayEffect(fx->host, fx);
}
