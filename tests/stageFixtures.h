// What the loading tests and benchmarks put on stage: a long effect, small
// ones, and two ten-effect presets to switch between.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// A long effect, as a large hand-written effect is long: a description,
// sliders, hundreds of statements computing coefficients in @init and
// @slider, a short @block and a gain in @sample that leaves the audio as it
// is at the slider's default of 0 dB.
inline std::string bigEffectText(int lines = 1000) {
  std::string text = "desc:Big effect for load tests\n";
  text += "slider1:0<-24,24,0.5>Gain (dB)\n";
  for (int k = 2; k <= 8; k++)
    text += "slider" + std::to_string(k) + ":" + std::to_string(k) + "<0,10,0.1>Band " + std::to_string(k) + "\n";
  const int code = lines - 20;
  text += "@init\n";
  for (int i = 0; i < code * 2 / 3; i++)
    text += "t" + std::to_string(i) + " = sin(" + std::to_string(i) + " * 0.01) * " + std::to_string(i % 7 + 1) +
            " + (t" + std::to_string(i > 0 ? i - 1 : 0) + " > 0.5 ? 1 : 0);\n";
  text += "@slider\n";
  text += "g = 10 ^ (slider1 / 20);\n";
  for (int i = 0; i < code / 3; i++)
    text += "c" + std::to_string(i) + " = t" + std::to_string(i) + " * slider" + std::to_string(i % 7 + 2) +
            " / (1 + abs(c" + std::to_string(i > 0 ? i - 1 : 0) + "));\n";
  text += "@block\n";
  text += "blocks += 1;\n";
  text += "@sample\n";
  text += "spl0 = spl0 * g;\n";
  text += "spl1 = spl1 * g;\n";
  return text;
}

// Below root: effects/gain (slider 1 the gain), effects/big, effects/pass1
// to pass9 (they pass the audio on, doing a little work every block), and
// presets A1 (the gain at half, then pass1..9) and A2 (big, pass8..1, the
// gain at half): ten effects each, both halving the audio.
inline void writeStageEffects(const std::string& root) {
  namespace fs = std::filesystem;
  const auto put = [](const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  fs::create_directories(root + "/effects");
  fs::create_directories(root + "/presets/A");
  put(root + "/effects/gain", "desc:Gain\nslider1:1<0,2>Gain\n@sample\nspl0 *= slider1;\nspl1 *= slider1;\n");
  put(root + "/effects/big", bigEffectText());
  for (int i = 1; i <= 9; i++)
    put(root + "/effects/pass" + std::to_string(i),
        "desc:Pass " + std::to_string(i) + "\nslider1:0.5<0,1>Amount\n@init\nphase = " + std::to_string(i) +
            ";\n@block\nloop(8, phase = (phase * 1.0001 + slider1) % 7);\n@sample\nlast = spl0;\n");
  std::string a1 = "#first\n0:1:0:gain\n0.5 - - - - - - - \n", a2 = "#second\n0:0:0:big\n0 2 3 4 5 6 7 8 \n";
  for (int i = 1; i <= 9; i++) a1 += "0:0:0:pass" + std::to_string(i) + "\n0.25 - - - - - - - \n";
  for (int i = 1; i <= 8; i++) a2 += "0:0:0:pass" + std::to_string(9 - i) + "\n0.75 - - - - - - - \n";
  a2 += "0:1:0:gain\n0.5 - - - - - - - \n";
  put(root + "/presets/A/01", a1);
  put(root + "/presets/A/02", a2);
}
