// Native functions behind the run-time rows of the function table that live
// outside vm/: the spectral rows (vm/dsp/) and the file, slider and bypass
// rows (effects/). Each takes the bound address first, then the operand
// cells. Cell rows return the cell that becomes the result.
#pragma once

#include "vm/memory.h"

struct effectInstance;

// Transform kinds of the shared spectral native function.
enum transformKind { kTransformFft = 0, kTransformIfft = 1, kTransformRfft = 2,
                     kTransformIrfft = 3, kTransformFftPermute = 4, kTransformRfftPermute = 6 };

double* dspTransform(vmMemory* mem, int kind, double* a, double* b);
double* dspMdct(vmMemory* mem, int inverse, double* a, double* b);
double* dspConvolveC(vmMemory* mem, double* a, double* b, double* c);
double* dspConvolveR(vmMemory* mem, double* a, double* b, double* c);

double fileOpenBuiltin(effectInstance* fx, double* a);
double fileCloseBuiltin(effectInstance* fx, double* a);
double* fileRewindBuiltin(effectInstance* fx, double* a);
double* fileVarBuiltin(effectInstance* fx, double* a, double* b);
double fileMemBuiltin(effectInstance* fx, double* a, double* b, double* c);
double* fileRiffBuiltin(effectInstance* fx, double* a, double* b, double* c);
double fileTextBuiltin(effectInstance* fx, double* a);
double fileAvailBuiltin(effectInstance* fx, double* a);
double setBypassBuiltin(effectInstance* fx, double* a, double* b);   // b nullptr: get_bypass
double setSliderBuiltin(effectInstance* fx, double* a, double* b);   // b nullptr: get_slider
double sliderChangeBuiltin(effectInstance* fx, double* a);
