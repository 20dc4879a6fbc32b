// The text a new effect file starts with: a working one-slider gain, so that
// a freshly created effect is audible and shows every section.
#pragma once

extern const char kNewEffectTemplate[];
