// Differential tests of the back ends: random effect code, compiled by each
// back end in contexts with identical starting states, run the same number
// of times, must leave bit-identical variables, registers and memory. The
// reference is the portable back end without any fused forms.
//
// QV_DIFF_PROGRAMS sets the number of programs (default 20,000; a quarter of
// that again over blocks of frames) and
// QV_DIFF_SEED the first seed, for long local runs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/vmTestContext.h"
#include "vm/compiledCode.h"
#include "vm/memory.h"
#include "vm/sharedRegisters.h"
#include "vm/vmBackend.h"

namespace {

// Writes random programs in the rewritten call form, which the rewriting
// pass leaves alone, so every operator and row is reached directly.
struct programWriter {
  std::mt19937 rng;
  int depth = 0;
  int whiles = 0;
  bool withSamples = false;  // spl0 and spl1 among the variables

  explicit programWriter(uint32_t seed, bool samples = false) : rng(seed), withSamples(samples) {}

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string literal() {
    static const char* const values[] = {"0",   "1",     "2",     "3",        "0.5",   "0.000009", "0.00001",
                                         "7.9", "2.5",   "16384", "16383.9",  "1048575", "1048576", "0.99999",
                                         "100", "3000000000", "7fffffffh", "80000000h", "1.5e3", "12345.678"};
    return values[pick(sizeof values / sizeof *values)];
  }
  std::string variable() {
    static const char* const names[] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "reg00", "reg01",
                                        "spl0", "spl1"};
    return names[pick(withSamples ? 12 : 10)];
  }
  std::string special() {
    static const char* const values[] = {"(0/0)", "(1/0)", "(-1/0)", "pow(10, 300)", "(-0)", "(0-0)"};
    return values[pick(sizeof values / sizeof *values)];
  }
  // An expression that can be assigned: yields a cell someone else can see.
  std::string place() {
    switch (pick(depth > 3 ? 2 : 7)) {
      case 0:
      case 1: return variable();
      case 2: return "_mem(" + small() + ")";
      case 3: return "_gmem(" + small() + ")";
      case 4: return "_if(" + expr() + ", " + place() + ", " + place() + ")";
      case 5: return "_set(" + place() + ", " + place() + ")";
      default: return "loop(" + count() + ", " + place() + ")";
    }
  }
  // An expression kept to small values, for indices and counts.
  std::string small() {
    switch (pick(4)) {
      case 0: return literal();
      case 1: return variable();
      case 2: return "_mod(" + expr() + ", 20000)";
      default: return "_mod(" + expr() + ", 8)";
    }
  }
  // A loop count: small, or one of the edge values. Never a bare literal:
  // a loop that does not run yields its count's cell, a store through that
  // can change a literal's cell, and a count grown that way in a nest of
  // loops would run for hours in every back end alike.
  std::string count() {
    static const char* const edges[] = {"(0*1)", "-3", "(2.9*1)", "(0/0)", "(-1/0)"};
    if (chance(70)) return "_mod(" + expr() + ", 5)";
    return edges[pick(5)];
  }
  std::string expr() {
    if (depth > 5 || chance(depth * 12)) {
      switch (pick(6)) {
        case 0:
        case 1: return literal();
        case 2: return special();
        default: return variable();
      }
    }
    depth++;
    std::string e = compound();
    depth--;
    return e;
  }
  std::string compound() {
    static const char* const binaries[] = {"+", "-", "*", "/", "&", "|"};
    static const char* const calls1[] = {"_not", "sin", "cos", "tan", "asin", "acos", "atan", "sqr",
                                         "sqrt", "exp", "log", "log10", "abs", "sign", "floor", "ceil",
                                         "invsqrt", "rand"};
    static const char* const calls2[] = {"_equal", "_noteq", "_below", "_above", "_beleq", "_aboeq",
                                         "_mod", "atan2", "pow", "min", "max"};
    static const char* const stores[] = {"_mulop", "_divop", "_orop", "_andop", "_addop", "_subop",
                                         "_modop", "_powop", "_set"};
    switch (pick(16)) {
      case 0:
      case 1: return "(" + expr() + binaries[pick(6)] + expr() + ")";
      case 2: return "(-" + expr() + ")";
      case 3: return std::string(calls1[pick(18)]) + "(" + expr() + ")";
      case 4:
      case 5: return std::string(calls2[pick(11)]) + "(" + expr() + ", " + expr() + ")";
      case 6:
      case 7: return std::string(stores[pick(9)]) + "(" + place() + ", " + expr() + ")";
      case 8: return "_if(" + expr() + ", " + expr() + ", " + expr() + ")";
      case 9: return std::string(chance(50) ? "_and(" : "_or(") + expr() + ", " + expr() + ")";
      case 10: return "loop(" + count() + ", " + expr() + ")";
      case 11: {
        // Each while counts with a variable nothing else writes, so it ends.
        const std::string counter = "w" + std::to_string(whiles++ % 4);
        return "while(_and(_below(_addop(" + counter + ", 1), 4), " + expr() + "))";
      }
      case 12: return "(" + expr() + "; (" + expr() + "))";
      case 13: return place();
      case 14:
        switch (pick(3)) {
          case 0: return "memcpy(" + small() + ", " + small() + ", " + small() + ")";
          case 1: return "memset(" + small() + ", " + expr() + ", _mod(" + expr() + ", 300))";
          default: return "freembuf(" + (chance(50) ? std::string("1000000") : small()) + ")";
        }
      default: return "(" + expr() + binaries[pick(4)] + "(" + expr() + binaries[pick(4)] + expr() + "))";
    }
  }
  std::string program() {
    std::string text;
    // Plain assignments between the statements make straight-line code
    // that reads back what it just wrote, where kept copies could go stale.
    const int statements = 1 + pick(8);
    for (int i = 0; i < statements; i++) {
      depth = 0;
      if (chance(40))
        text += "_set(" + variable() + ", " + expr() + ");\n";
      else
        text += expr() + ";\n";
    }
    return text;
  }
};

// One back end's world: a context, its memory and the shared memory.
struct world {
  memoryRecord shared;
  vmTestContext t;
  compiledCode* code = nullptr;
  double registers[2] = {};

  world() { vmSetOwner(t.vm, nullptr, &shared); }
  ~world() { vmFreeCode(code); }
};

bool sameMemory(const memoryRecord& a, const memoryRecord& b, std::string* where) {
  for (int p = 0; p < kMemPages; p++) {
    const double* pa = a.pages ? a.pages[p] : nullptr;
    const double* pb = b.pages ? b.pages[p] : nullptr;
    if (!pa != !pb) {
      *where = "page " + std::to_string(p) + " exists in one only";
      return false;
    }
    for (int i = 0; pa && i < kMemPageCells; i++)
      if (!sameDouble(pa[i], pb[i])) {
        *where = "slot " + std::to_string(p * kMemPageCells + i);
        return false;
      }
  }
  return true;
}

void compileInEveryWorld(const std::string& text, const std::vector<vmBackend>& backends,
                         std::vector<std::unique_ptr<world>>& worlds) {
  for (vmBackend b : backends) {
    worlds.push_back(std::make_unique<world>());
    world& w = *worlds.back();
    for (int i = 0; i < 8; i++) w.t.var(("v" + std::to_string(i)).c_str()) = i * 1.25 - 3;
    w.t.var("spl0") = 0.25;
    w.t.var("spl1") = -0.75;
    w.code = vmCompileWith(w.t.vm, text.c_str(), 0, b);
    ASSERT_NE(w.code, nullptr) << text << "\n" << (w.t.error() ? w.t.error() : "");
    if (b == vmBackend::native) {
      ASSERT_STREQ(w.code->backendName, "native") << text;
    }
  }
}

void compareWorlds(const std::string& text, const std::vector<vmBackend>& backends,
                   const std::vector<std::unique_ptr<world>>& worlds);

// Runs one program in every world, three times (so changed constants show)
// from the same seeds, and compares everything code can reach.
void checkProgram(const std::string& text, const std::vector<vmBackend>& backends, uint32_t seed) {
  std::vector<std::unique_ptr<world>> worlds;
  compileInEveryWorld(text, backends, worlds);
  if (testing::Test::HasFatalFailure()) return;
  for (int run = 0; run < 3; run++) {
    for (auto& w : worlds) {
      sharedRegisters[0] = w->registers[0];
      sharedRegisters[1] = w->registers[1];
      std::srand(seed + run);
      vmExecute(w->code);
      w->registers[0] = sharedRegisters[0];
      w->registers[1] = sharedRegisters[1];
      vmApplyFreeMark(w->t.vm);
    }
  }
  sharedRegisters[0] = sharedRegisters[1] = 0;
  compareWorlds(text, backends, worlds);
}

// One block of frames through the world's code: in one call where the back
// end has a frame loop, else frame by frame as block processing does.
void runBlock(world& w, std::vector<double>& frames, int nch) {
  const int count = static_cast<int>(frames.size()) / nch;
  if (vmRunFrames(w.code, frames.data(), count, nch)) return;
  double* spl0 = &w.t.var("spl0");
  double* spl1 = &w.t.var("spl1");
  for (int f = 0; f < count; f++) {
    double* frame = &frames[static_cast<size_t>(f * nch)];
    *spl0 = frame[0];
    *spl1 = frame[nch - 1];
    vmExecute(w.code);
    if (nch == 2) frame[1] = *spl1;
    frame[0] = *spl0;
  }
}

// Runs one program over a block of frames: the reference worlds set spl0
// and spl1, run and read them back frame by frame, as block processing
// does for code without a loop of its own; a back end with one runs the
// whole block in one call. Frames, variables and memory must agree.
void checkFrames(const std::string& text, const std::vector<vmBackend>& backends, uint32_t seed, int nch) {
  std::vector<std::unique_ptr<world>> worlds;
  compileInEveryWorld(text, backends, worlds);
  if (testing::Test::HasFatalFailure()) return;
  constexpr int kFrames = 5;
  const double input[2 * kFrames] = {0.5, -0.25, 1e300, -0.0, 0.0 / 0.0, 3, -7.5, 1.0 / 0.0, 0.125, 2};
  std::vector<std::vector<double>> outputs;
  for (auto& w : worlds) {
    std::vector<double> frames(input, input + kFrames * nch);
    sharedRegisters[0] = sharedRegisters[1] = 0;
    std::srand(seed);
    runBlock(*w, frames, nch);
    w->registers[0] = sharedRegisters[0];
    w->registers[1] = sharedRegisters[1];
    vmApplyFreeMark(w->t.vm);
    outputs.push_back(frames);
  }
  sharedRegisters[0] = sharedRegisters[1] = 0;
  for (size_t k = 1; k < worlds.size(); k++)
    for (size_t i = 0; i < outputs[0].size(); i++)
      ASSERT_TRUE(sameDouble(outputs[0][i], outputs[k][i]))
          << "back end " << static_cast<int>(backends[k]) << ", frame value " << i << ": " << outputs[0][i]
          << " against " << outputs[k][i] << "\n" << text;
  compareWorlds(text, backends, worlds);
}

void compareWorlds(const std::string& text, const std::vector<vmBackend>& backends,
                   const std::vector<std::unique_ptr<world>>& worlds) {
  const world& ref = *worlds[0];
  for (size_t k = 1; k < worlds.size(); k++) {
    const world& w = *worlds[k];
    const int count = ref.t.vm->vars.count();
    ASSERT_EQ(count, w.t.vm->vars.count()) << text;
    for (int i = 0; i < count; i++)
      ASSERT_TRUE(sameDouble(*ref.t.vm->vars.cell(i), *w.t.vm->vars.cell(i)))
          << "back end " << static_cast<int>(backends[k]) << ", variable " << ref.t.vm->vars.name(i) << ": "
          << *ref.t.vm->vars.cell(i) << " against " << *w.t.vm->vars.cell(i) << "\n" << text;
    for (int r = 0; r < 2; r++) ASSERT_TRUE(sameDouble(ref.registers[r], w.registers[r])) << "reg0" << r << "\n" << text;
    std::string where;
    ASSERT_TRUE(sameMemory(ref.t.vm->memory.mem, w.t.vm->memory.mem, &where)) << where << "\n" << text;
    ASSERT_TRUE(sameMemory(ref.shared, w.shared, &where)) << "shared " << where << "\n" << text;
  }
}

int programCount() {
  const char* env = std::getenv("QV_DIFF_PROGRAMS");
  return env ? std::atoi(env) : 20000;
}

uint32_t firstSeed() {
  const char* env = std::getenv("QV_DIFF_SEED");
  return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 1;
}

std::vector<vmBackend> backendsUnderTest() {
  std::vector<vmBackend> list = {vmBackend::portableReference, vmBackend::portable};
  if (vmNativeAvailable()) list.push_back(vmBackend::native);
  return list;
}

TEST(BackendDiff, RandomProgramsAgreeBitForBit) {
  const std::vector<vmBackend> backends = backendsUnderTest();
  const int count = programCount();
  const uint32_t first = firstSeed();
  for (int i = 0; i < count; i++) {
    const uint32_t seed = first + static_cast<uint32_t>(i);
    programWriter writer(seed);
    const std::string text = writer.program();
    SCOPED_TRACE("seed " + std::to_string(seed));
    checkProgram(text, backends, seed);
    if (HasFatalFailure()) return;
  }
}

// Each hand-written program once through and over a block of frames.
template <size_t N>
void checkShapes(const char* const (&programs)[N]) {
  int seed = 1;
  for (const char* p : programs) {
    checkProgram(p, backendsUnderTest(), static_cast<uint32_t>(seed));
    checkFrames(p, backendsUnderTest(), static_cast<uint32_t>(seed), 1 + seed % 2);
    seed++;
    if (testing::Test::HasFatalFailure()) return;
  }
}

// The same programs, with spl0 and spl1 among their variables, over blocks
// of mono and stereo frames.
TEST(BackendDiff, RandomProgramsAgreeOverBlocksOfFrames) {
  const std::vector<vmBackend> backends = backendsUnderTest();
  const int count = programCount() / 4;
  const uint32_t first = firstSeed();
  for (int i = 0; i < count; i++) {
    const uint32_t seed = first + static_cast<uint32_t>(i);
    programWriter writer(seed, true);
    const std::string text = writer.program();
    SCOPED_TRACE("seed " + std::to_string(seed));
    checkFrames(text, backends, seed, 1 + static_cast<int>(seed % 2));
    if (HasFatalFailure()) return;
  }
}

// Shapes where a variable kept in a register could go stale: written as an
// operation's own result, through a run-time address, by a call, by a
// memory slot on its slow path, across branches and loops.
TEST(BackendDiff, CachedVariablesStayCurrent) {
  const char* const programs[] = {
      "v1 = v0 + 1; v0 = v2*v3; v4 = v0 + v1;",
      "v0 = v1; _set(_if(v2, v0, v3), 7); v4 = v0 + v3;",
      "v0 = v5; _set(_if(v6, v0, v3), v1 * 3); v4 = v0 * v3; _addop(_if(v2, v3, v0), 2); v7 = v3 - v0;",
      "v0 = v1; (v0 += 1) *= 2; v2 = v0 + v1;",
      "v0 = v1 * 2; _mem(v0) = v0; v2 = _mem(v0) + v0; _mem(1000000 + v1) = 3; v3 = v0 + v1 + _mem(20000);",
      "v0 = v1; v1 = sin(v0); v2 = v0 + v1; v3 = v1 % 3 + v0;",
      "v0 = floor(v1 * 7.5) + ceil(-v2 * 3.25); v3 = floor(0/0) + ceil(-0.5) + floor(-0.25) + ceil(pow(10, 300));",
      "v2 = 2 * 1; _set(_if(v1, 2, 5), 9); v3 = 2 * 1 + 5; v4 = v3 * 2;",
      "v0 = 1; loop(3, v0 = v0 * 2 + v1; v1 += v0); v2 = v0 + v1;",
      "v0 = v1; v1 > 0 ? v0 = 5 : v0 = 6; v2 = v0 * v1;",
      "v0 = spl0; spl0 = spl1; spl1 = v0; spl0 *= 0.5; v1 = spl0 + spl1;",
      "v0 = v1; _set(loop(2, v0), 4); v2 = v0; _set(_set(v3, v0), v1 + 1); v4 = v0 + v3;",
      "v0 = v1; while(_and(_below(_addop(w0, 1), 4), v0 += 1)); v2 = v0 + w0;",
      "_mem(v1) = 5; v0 = _mem(v1) + (_mem(900000 + v2); v3); v4 = _mem(v1) * (_gmem(v5) = 2) + (_mem(v6); _mem(v7));",
      "_mem(_mem(v1)) = v2; v3 = _mem(_mem(v1) + 1) + _mem(v1); _mem(v4) += _mem(v4) * 2;",
      "v0 = v1 + v2 + v3 + v4 + v5 + v6 + v7 + reg00 + reg01 + spl0 + spl1; v1 = v0 * v2 * v3 * v4 * v5;",
  };
  checkShapes(programs);
}

// The native back end computes a paired sin and cos with one sincos call;
// that is only sound while the C library's sincos is its sin and cos to the
// bit. Random bit patterns, the audio range and the reduction edges.
TEST(BackendDiff, SincosIsSinAndCosToTheBit) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> audio(-8, 8), wide(-1e6, 1e6);
  for (int i = 0; i < 300000; i++) {
    double x;
    const uint64_t bits = rng();
    switch (i % 3) {
      case 0: std::memcpy(&x, &bits, sizeof x); break;
      case 1: x = audio(rng); break;
      default: x = wide(rng); break;
    }
    double s = 0, c = 0;
    ::sincos(x, &s, &c);
    volatile double in = x;
    ASSERT_TRUE(sameDouble(s, std::sin(in))) << x;
    ASSERT_TRUE(sameDouble(c, std::cos(in))) << x;
  }
}

// sin and cos of one variable may share one sincos call when nothing can
// change the variable between them on any path; each shape here either
// may or must not.
TEST(BackendDiff, SineAndCosineOfOneVariable) {
  const char* const programs[] = {
      "v0 = sin(v1) + cos(v1); v2 = cos(v3) * sin(v3);",
      "v0 = sin(v1); v1 += 1; v2 = cos(v1);",
      "v0 = sin(v1); v2 > 0 ? v3 = 1 : v3 = 2; v4 = cos(v1);",
      "v0 = sin(v1); v2 > 0 ? v1 = 1; v4 = cos(v1);",
      "v0 = cos(v1); (v1 = v2) < 0 ? v3 = 1; v4 = sin(v1);",
      "loop(3, v0 = cos(v1); v1 += 0.5); v2 = sin(v1);",
      "loop(3, v1 += 0.5; v0 = sin(v1)); v2 = cos(v1);",
      "v0 = sin(v1); _set(_if(v2, v1, v3), 2); v4 = cos(v1);",
      "v0 = sin(v1); _set(_if(v2 - v2, v1, v3), 2); v4 = cos(v1);",
      "v0 = sin(v1); _mem(v1) = 3; _gmem(v1) = 4; v4 = cos(v1) + _mem(v1);",
      "v0 = sin(v1); v4 = cos(v1); v5 = cos(v1); v6 = sin(v1); v7 = cos(v1);",
      "v0 = sin(v1); while(_and(_below(_addop(w0, 1), 3), v1 *= 1.5)); v2 = cos(v1);",
      "v0 = sin(v1); while(_and(_below(_addop(w0, 1), 3), v2 += cos(v1))); v3 = cos(v1);",
      "v1 = v2 * 1000; v0 = sin(v1) * 240 + 480; v3 = v0 - cos(v1); v1 = 0/0; v4 = sin(v1) + cos(v1);",
      "v0 = sin(v1); memset(0, v1, 4); v2 = cos(v1); v3 = sin(reg00) + cos(reg00);",
  };
  checkShapes(programs);
}

// One of the back end's test switches, on for the life of this object.
class forcedMode {
 public:
  explicit forcedMode(void (*set)(bool)) : set_(set) { set_(true); }
  ~forcedMode() { set_(false); }
  forcedMode(const forcedMode&) = delete;
  forcedMode& operator=(const forcedMode&) = delete;

 private:
  void (*set_)(bool);
};

// Random programs from seed 1 on, every other one over blocks of stereo
// frames: for the back end's forced modes.
void checkMixedPrograms(uint32_t count) {
  const std::vector<vmBackend> backends = backendsUnderTest();
  for (uint32_t seed = 1; seed <= count; seed++) {
    programWriter writer(seed, seed % 2 == 0);
    const std::string text = writer.program();
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (seed % 2 == 0)
      checkFrames(text, backends, seed, 2);
    else
      checkProgram(text, backends, seed);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Variables far from the code's own cells are reached through scratch
// registers, which must never be one another operand's address is in.
TEST(BackendDiff, FarVariablesAgree) {
  if (!vmNativeAvailable()) GTEST_SKIP() << "no native back end in this build";
  const forcedMode forced(vmNativeForceFarCells);
  const char* const programs[] = {
      "x = 0; y = loop(-3, x += 1) + x;",
      "v0 = _if(v1, v2, v3) + v4; v5 = _set(_if(v6, v0, v7), v1 * v2) - v0;",
      "v0 = _mem(v1) * v2 + _mem(v3 + 1) * v4; _mem(v5) = v0 - _mem(v6);",
      "v0 = sin(v1) + cos(v1); v2 = v0 < v3 ? v4 : v5; spl0 = spl1 * v2;",
  };
  checkShapes(programs);
  checkMixedPrograms(300);
}

// The native back end writes three-operand AVX forms where the processor
// has them; the two-operand SSE forms it falls back to must agree as well.
TEST(BackendDiff, SseFormsAgree) {
  if (!vmNativeAvailable()) GTEST_SKIP() << "no native back end in this build";
  const forcedMode forced(vmNativeForceSse);
  const char* const programs[] = {
      "x = abs(y) + -y; z = max(y, x) - min(x, y); w = sqr(z) * sqrt(abs(w)); y = 0.5 * (1 - y);",
      "x = (x = y * 2) + x; y += abs(y); z -= 0.25; z *= z; w = -(w) / (1 + abs(w));",
      "v0 = spl0 * v1 + spl1; spl1 = max(0, spl0 - v0); spl0 = min(spl0, -spl1);",
  };
  checkShapes(programs);
  checkMixedPrograms(2000);
}

// The slow path of a memory access calls the memory code while values of
// the statement and copies of variables wait in registers; here that call
// changes every register it may, so a value not kept shows.
TEST(BackendDiff, RegistersSurviveTheMemorySlowPath) {
  if (!vmNativeAvailable()) GTEST_SKIP() << "no native back end in this build";
  const forcedMode forced(vmNativeForceSlowPathClobber);
  const char* const programs[] = {
      "v0 = v1 * 2 + _mem(100000 + v2) * (v3 - _mem(200000 + v4)); v5 = (v6 + 1) * (_mem(300000) + v7);",
      "v0 = (v1 - v2) * (v3 + _mem(_mem(400000) + 500000)); spl0 = spl1 * 0.5 + _mem(spl0 * 1000 + 600000);",
      "v0 = v1 + 1; v2 = v0 * v3; _mem(-5) = v2; v4 = v0 + v2 + _mem(0/0) + _mem(2000000) * v1;",
  };
  checkShapes(programs);
}

// Hand-picked shapes where fused forms and registers could go wrong.
TEST(BackendDiff, AliasingAndChainShapesAgree) {
  const char* const programs[] = {
      "v0 = v1*v2 + v3*v4 - v5*v6; v7 = v0 / (v1 - v2*v3);",
      "(v0 = v1) += 1; (v2 += 1) *= v2; v3 = (v4 = 5) + v4;",
      "_addop(_set(v0, 5), 1); v1 = v0 * v0 * v0;",
      "v0 = v1 * (v1 = 3); v2 = (v2 += 1) * (v2 += 1);",
      "v0 = loop(3, v1 * 2) + (v2 * v3); v4 = while(_and(_below(_addop(w0, 1), 5), v5 * 2));",
      "_set(_if(v0, v1, v2), v3 * v4 + v5);",
      "v0 = _mem(v1) * _mem(v1 + 1) + _mem(v2) * 0.5; _mem(3) = v0 * 2 - _mem(4);",
      "v0 = min(v1*2, v2*3) + max(v3 - v4, v5 / v6) + (v1 < v2) + _not(v3 * v4);",
      "v0 = sin(v1*2 + v2) * cos(v3) + pow(abs(v4), 0.5) * exp(-v5*v5);",
      "v0 = 1; v1 = 2; v2 = v1; v1 = v0; v0 = v2; v3 = v0; v4 = v1;",
      "v0 = _if(v1 > v2, v3 * 2, v4 * 3) * (v5 + v6);",
      "loop(4, v0 += v1 * v2; v1 = v1 * 0.5 + v3);",
      "v0 = (v1 + v2) * (v3 - v4) / (v5 * v6 - v7);",
      "v0 = -(v1 * v2) - -(v3 / v4); v5 = -v5 * -v6;",
      "v0 = 0/0; v1 = v0 * 2 + 1; v2 = min(v0, 3) + max(3, v0); v3 = (v0 == v0) + (v0 != v0);",
  };
  int seed = 1;
  for (const char* p : programs) {
    checkProgram(p, backendsUnderTest(), static_cast<uint32_t>(seed++));
    if (HasFatalFailure()) return;
  }
}

// Memory accesses remember the page they last reached for as long as one
// block runs. Each program runs over several blocks, with the host's work
// between blocks (the free mark applied, and more); frames, variables and
// memory must agree after every block. Under the address sanitizer a page
// remembered past its release is also a use after free.
TEST(BackendDiff, MemoryPagesAcrossBlocks) {
  struct blockCase {
    const char* name;
    const char* text;
    std::function<void(world&, int block)> between;  // after each block
  };
  const auto nothing = [](world&, int) {};
  const auto freeAll = [](world& w, int) { vmFreeMemory(w.t.vm); };
  // Pages refused in the first block, granted from the second on.
  struct limitGuard {
    uint32_t saved = memoryLimit;
    ~limitGuard() { memoryLimit = saved; }
  } guard;
  const uint32_t savedLimit = guard.saved;
  const auto limitFirst = [savedLimit](world&, int block) { memoryLimit = block < 0 ? 1 : savedLimit; };
  const blockCase cases[] = {
      {"an index crossing page ends inside a block, and negative ones turning valid",
       "i < 1 ? i = 16360; _mem(i) = spl0; _mem(i + 16384) = spl1;"
       "spl0 = _mem(i - 3) + _mem(i + 16381) * 0.5 + _mem(i - 16400); spl1 = _mem(i - 1); i += 1;",
       nothing},
      {"out of range, NaN, infinite and edge indices at one access",
       "k = (k + 1) % 7; x = _if(_equal(k, 0), -1, _if(_equal(k, 1), 0/0, _if(_equal(k, 2), 1048576,"
       "_if(_equal(k, 3), 1048575.99999, _if(_equal(k, 4), 16383.99999, _if(_equal(k, 5), 1/0, 2147483648))))));"
       "_mem(x) += spl0 + 1; spl1 = _mem(x) * 2 + _mem(16384 * (k + 1) - 1);",
       nothing},
      {"freembuf inside the block, applied between blocks",
       "_mem(32768 + j) = spl0 + j; spl0 = _mem(32768 + j - 1) + _mem(16383); _mem(16383) += 1; j += 1;"
       "j % 17 == 0 ? freembuf(16384); j % 29 == 0 ? freembuf(0);",
       nothing},
      {"every page released between blocks, as a reset does",
       "_mem(5) += spl0; _mem(70000) += 1; spl0 = _mem(5); spl1 = _mem(70000) + _mem(5);", freeAll},
      {"pages refused by the memory limit, then granted",
       "_mem(c) = spl0; c = (c + 16384) % 200000; spl1 = _mem(c - 16384) + _mem(c);", limitFirst},
  };
  constexpr int kBlocks = 4, kFrames = 40;
  for (const blockCase& bc : cases) {
    SCOPED_TRACE(bc.name);
    const std::vector<vmBackend> backends = backendsUnderTest();
    std::vector<std::unique_ptr<world>> worlds;
    compileInEveryWorld(bc.text, backends, worlds);
    if (HasFatalFailure()) break;
    for (auto& w : worlds) bc.between(*w, -1);
    for (int block = 0; block < kBlocks; block++) {
      std::vector<std::vector<double>> outputs;
      for (auto& w : worlds) {
        std::vector<double> frames(2 * kFrames);
        for (size_t i = 0; i < frames.size(); i++) frames[i] = static_cast<double>(block * 1000 + i) * 0.25 - 3;
        runBlock(*w, frames, 2);
        vmApplyFreeMark(w->t.vm);
        outputs.push_back(frames);
      }
      for (size_t k = 1; k < worlds.size(); k++)
        for (size_t i = 0; i < outputs[0].size(); i++)
          ASSERT_TRUE(sameDouble(outputs[0][i], outputs[k][i]))
              << "back end " << static_cast<int>(backends[k]) << ", block " << block << ", frame value " << i
              << ": " << outputs[0][i] << " against " << outputs[k][i];
      compareWorlds(bc.text, backends, worlds);
      if (HasFatalFailure()) break;
      for (auto& w : worlds) bc.between(*w, block);
    }
    memoryLimit = savedLimit;
    if (HasFatalFailure()) break;
  }
}

}  // namespace
