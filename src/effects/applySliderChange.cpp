#include "effects/applySliderChange.h"

#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "vm/vm.h"

void applySliderChange(effectInstance* fx, int mask) {
  if (fx->pendingRuns & 2) vmExecute(fx->initCode);
  updateSliders(fx, mask);
  if (fx->vm) vmApplyFreeMark(fx->vm);
  fx->pendingRuns = 0;
}
