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

double fileOpenRow(effectInstance* fx, double* a);
double fileCloseRow(effectInstance* fx, double* a);
double* fileRewindRow(effectInstance* fx, double* a);
double* fileVarRow(effectInstance* fx, double* a, double* b);
double fileMemRow(effectInstance* fx, double* a, double* b, double* c);
double* fileRiffRow(effectInstance* fx, double* a, double* b, double* c);
double fileTextRow(effectInstance* fx, double* a);
double fileAvailRow(effectInstance* fx, double* a);
double setBypassRow(effectInstance* fx, double* a, double* b);   // b nullptr: get_bypass
double setSliderRow(effectInstance* fx, double* a, double* b);   // b nullptr: get_slider
double sliderChangeRow(effectInstance* fx, double* a);
