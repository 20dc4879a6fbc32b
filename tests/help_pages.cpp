// The help pages and the viewer's model: the two sets with their titles and
// sizes, the heading convention, code examples that really compile on both
// back ends and do what the text around them says, and the shared page and
// scroll positions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor/helpView.h"
#include "tests/files_fixtures.h"
#include "tests/vmTestContext.h"
#include "vm/vmBackend.h"

namespace {

struct pageCase {
  const char* set;
  int index;
  helpPage page;
  const char* title;
  size_t entries;
  const char* heading;  // entry 1
  bool endMark;         // "<end>" is the last entry
};

const pageCase kPages[] = {
    {"data", 0, helpDataControlsPage, "Editor Controls", 21, "!Quarvelle Editor Controls", false},
    {"data", 1, helpTextFileFormatPage, "Text File Format", 32, "!Quarvelle Text File Format", false},
    {"effect", 0, helpEffectControlsPage, "Editor Controls", 23, "!Quarvelle Editor Controls", false},
    {"effect", 1, helpEffectFormatPage, "Effect Format", 119, "!Quarvelle Effect Format", true},
    {"effect", 2, helpCodeFormatPage, "Code format", 60, "!Writing code with Quarvelle", true},
    {"effect", 3, helpReferencePage, "Reference", 513, "!Quarvelle Code Reference", true},
};

TEST(HelpPages, TitlesSizesHeadingsAndEnds) {
  for (const pageCase& c : kPages) {
    SCOPED_TRACE(c.title);
    helpState set = std::string(c.set) == "data" ? dataFileHelpSet() : effectHelpSet();
    EXPECT_EQ(set.pageCount, std::string(c.set) == "data" ? 2 : 4);
    ASSERT_EQ(set.pages[c.index].data(), c.page.data()) << "page " << c.index << " of the " << c.set << " set";
    ASSERT_EQ(c.page.size(), c.entries);
    EXPECT_STREQ(c.page[0], c.title);
    EXPECT_STREQ(c.page[1], c.heading);
    EXPECT_EQ(std::string(c.page[c.entries - 1]) == "<end>", c.endMark);
  }
}

// Every line fits an 80-column terminal, and no line has trailing blanks
// that would show as a highlighted gap.
TEST(HelpPages, LinesFitEightyColumns) {
  for (const pageCase& c : kPages) {
    for (size_t e = 1; e < c.page.size(); e++) {
      std::string line = c.page[e];
      EXPECT_LE(line.size(), 79u) << c.title << " entry " << e;
      EXPECT_TRUE(line.empty() || line.back() != ' ') << c.title << " entry " << e;
    }
  }
}

// Documented items are headings followed by indented lines.
TEST(HelpPages, ReferenceItemsAreHeadingsWithIndentedLines) {
  const helpPage page = helpReferencePage;
  int items = 0;
  for (size_t e = 2; e + 1 < page.size(); e++) {
    std::string line = page[e], next = page[e + 1];
    if (line.empty() || line[0] != '!' || next.empty() || next[0] == '!') continue;
    items++;
    if (next.rfind("    ", 0) != 0) {
      EXPECT_TRUE(line == "!File Functions") << line << " is followed by " << next;
    }
  }
  EXPECT_GE(items, 80);
}

// An example line of code is an indented line whose text, before any //
// comment, ends with ";" and whose brackets balance.
bool isCodeExample(const std::string& line) {
  if (line.rfind("    ", 0) != 0) return false;
  std::string code = line.substr(0, line.find("//"));
  while (!code.empty() && code.back() == ' ') code.pop_back();
  if (code.empty() || code.back() != ';') return false;
  int depth = 0;
  for (char ch : code) {
    depth += (ch == '(' || ch == '[') - (ch == ')' || ch == ']');
    if (depth < 0) return false;
  }
  return depth == 0;
}

std::vector<vmBackend> backends() {
  std::vector<vmBackend> list = {vmBackend::portable};
  if (vmNativeAvailable()) list.push_back(vmBackend::native);
  return list;
}

const char* backendName(vmBackend b) { return b == vmBackend::native ? "native" : "portable"; }

// Compiles on one back end in a fresh context; the error text when it fails.
std::string compileError(const std::string& code, vmBackend backend) {
  vmTestContext ctx;
  compiledCode* compiled = vmCompileWith(ctx.vm, code.c_str(), 0, backend);
  std::string error = compiled ? "" : ctx.error() ? ctx.error() : "(no message)";
  vmFreeCode(compiled);
  return error;
}

TEST(HelpPages, CodeExamplesCompile) {
  int examples = 0;
  for (helpPage page : {helpEffectFormatPage, helpCodeFormatPage, helpReferencePage}) {
    for (size_t e = 1; e < page.size(); e++) {
      if (!isCodeExample(page[e])) continue;
      examples++;
      for (vmBackend b : backends())
        EXPECT_EQ(compileError(page[e], b), "") << page[0] << " entry " << e << " on " << backendName(b) << ": "
                                                << page[e];
    }
  }
  EXPECT_GE(examples, 100);
}

// The entry index of a heading ("!" and its text) on a page.
size_t headingAt(helpPage page, const std::string& heading) {
  for (size_t e = 1; e < page.size(); e++)
    if (std::string(page[e]) == "!" + heading) return e;
  ADD_FAILURE() << "no heading " << heading << " on " << page[0];
  return page.size();
}

// The `lines` lines of an example that start `skip` entries after its
// heading, without their four-space indent.
std::vector<std::string> exampleLines(helpPage page, const std::string& heading, size_t skip, size_t lines) {
  std::vector<std::string> out;
  const size_t first = headingAt(page, heading) + 1 + skip;
  for (size_t e = first; e < first + lines && e < page.size(); e++) {
    std::string line = page[e];
    EXPECT_EQ(line.rfind("    ", 0), 0u) << heading << ": " << line;
    out.push_back(line.size() >= 4 ? line.substr(4) : line);
  }
  EXPECT_EQ(out.size(), lines) << heading;
  return out;
}

// An example's code split at its @ lines: one text per section, header lines
// (desc:, slider) before the first @ line dropped.
std::vector<std::string> sectionsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> sections;
  bool hasSections = false;
  for (const std::string& l : lines) hasSections = hasSections || l.rfind("@", 0) == 0;
  if (!hasSections) sections.emplace_back();
  for (const std::string& l : lines) {
    if (l.rfind("@", 0) == 0) {
      sections.emplace_back();
      continue;
    }
    if (!sections.empty()) sections.back() += l + "\n";
  }
  return sections;
}

// The examples of more than one line: the heading, where the code starts
// after it and how many lines it has.
struct blockExample {
  helpPage page;
  const char* heading;
  size_t skip, lines;
};

const blockExample kBlocks[] = {
    {helpEffectFormatPage, "File sliders", 9, 6},
    {helpEffectFormatPage, "@init", 0, 3},
    {helpEffectFormatPage, "@serialize", 0, 3},
    {helpEffectFormatPage, "A whole effect", 0, 7},
    {helpCodeFormatPage, "Memory", 0, 3},
    {helpReferencePage, "Example: a delay line", 0, 7},
    {helpReferencePage, "Reading a whole file", 0, 10},
    {helpReferencePage, "Example: reading a table from a text file", 0, 9},
    {helpReferencePage, "Handle 0: the effect's state", 0, 3},
    {helpReferencePage, "fft(index, size), ifft(index, size)", 0, 2},
    {helpReferencePage, "sin(x), cos(x), tan(x)", 0, 3},
};

TEST(HelpPages, ExamplesOfSeveralLinesCompileSectionBySection) {
  for (const blockExample& b : kBlocks) {
    SCOPED_TRACE(b.heading);
    for (const std::string& section : sectionsOf(exampleLines(b.page, b.heading, b.skip, b.lines)))
      for (vmBackend backend : backends())
        EXPECT_EQ(compileError(section, backend), "") << backendName(backend) << ":\n" << section;
  }
}

// What the text says an example or an operator gives: the text must be on
// the page (so the row follows the wording), and the code run on each back
// end must leave that value in r, or must not compile.
struct claim {
  helpPage page;
  const char* says;
  const char* code;
  double r;  // NaN: the code does not compile
};

const double kNoCompile = std::nan("");

const claim kClaims[] = {
    {helpReferencePage, "so a = b = 0", "a = 1; b = 2; a = b = 0; r = a + b + 1;", 1},
    {helpReferencePage, "so 7.9 % 2.5 is 1", "r = 7.9 % 2.5;", 1},
    {helpReferencePage, "is 1 for x = -7", "x = -7; r = x % 3;", 1},
    {helpReferencePage, "-7 % 3 is -(7 % 3), -1", "r = -7 % 3;", -1},
    {helpReferencePage, "without its sign: 7 for x = -7.5", "x = -7.5; r = x % 0;", 7},
    {helpReferencePage, "(2 ^ 10 is 1024)", "r = 2 ^ 10;", 1024},
    {helpReferencePage, "x ^ y[i] is (x ^ y)[i], a memory slot", "x = 3; y = 2; y[1] = 7; 10[0] = 5; r = x ^ y[1];",
     5},
    {helpReferencePage, "write x ^ (y[i])", "x = 3; y = 2; y[1] = 7; r = x ^ (y[1]);", 2187},
    {helpReferencePage, "5 | 2 is 7", "r = 5 | 2;", 7},
    {helpReferencePage, "-1.5 | 0 is -1", "r = -1.5 | 0;", -1},
    {helpReferencePage, "7 & 5 is 5", "r = 7 & 5;", 5},
    {helpReferencePage, "(here 3)", "r = (a = 1; b = 2; a + b);", 3},
    {helpReferencePage, "(a + b; c) gives a + c", "a = 1; b = 2; c = 4; r = (a + b; c);", 5},
    {helpReferencePage, "(x = 1; -y) gives 1 - y", "y = 4; r = (x = 1; -y);", -3},
    {helpReferencePage, "write (x = 1; 0 - y)", "y = 4; r = (x = 1; 0 - y);", -4},
    {helpReferencePage, "a/* */b is ab", "ab = 7; a = 1; b = 2; r = a/* */b;", 7},
    {helpReferencePage, "1.5e-3 (which is 1.5 - 3)", "r = 1.5e-3;", -1.5},
    {helpReferencePage, "0FFh is 255", "r = 0FFh;", 255},
    {helpReferencePage, "1e5 and 0x10 do not compile", "r = 1e5;", kNoCompile},
    {helpReferencePage, "1e5 and 0x10 do not compile", "r = 0x10;", kNoCompile},
    {helpReferencePage, "write 1.0e5 (or 100000) and 10h", "r = 1.0e5 + 10h;", 100016},
    {helpReferencePage, "above 2147483647 count as 2147483647", "r = 2147483648;", 2147483647},
    {helpReferencePage, "sqr = 0 does not", "sqr = 0;", kNoCompile},
    {helpReferencePage, "a + b * c is a + (b * c)", "a = 1; b = 2; c = 3; r = a + b * c;", 7},
    {helpReferencePage, "a & b + c is a & (b + c)", "a = 5; b = 3; c = 2; r = a & b + c;", 5},
    {helpReferencePage, "a * b % c is", "a = 5; b = 3; c = 2; r = a * b % c;", 5},
    {helpReferencePage, "-a ^ 2 is -(a ^ 2)", "a = 3; r = -a ^ 2;", -9},
    {helpReferencePage, "2 ^ 3 ^ 2 is (2 ^ 3) ^ 2", "r = 2 ^ 3 ^ 2;", 64},
    {helpReferencePage, "a < b == c is a < (b == c)", "a = 2; b = 3; c = 1; r = a < b == c;", 0},
    {helpReferencePage, "a || b && c is (a || b) && c", "a = 1; b = 0; c = 0; r = a || b && c;", 0},
    {helpReferencePage, "floor(-1.5) is -2", "r = floor(-1.5);", -2},
    {helpReferencePage, "ceil(1.2) is 2", "r = ceil(1.2);", 2},
    {helpReferencePage, "buf[] is the same as buf[0]", "buf = 5; buf[0] = 3; r = buf[];", 3},
    {helpCodeFormatPage, "a = b = 0;          // both become 0", "a = 1; b = 1; a = b = 0; r = a + b;", 0},
    {helpCodeFormatPage, "Gain, gain and GAIN are the same variable", "Gain = 1; GAIN += 1; r = gain;", 2},
};

TEST(HelpPages, ClaimsHoldOnBothBackEnds) {
  for (const claim& c : kClaims) {
    SCOPED_TRACE(c.code);
    bool onPage = false;
    for (size_t e = 1; e < c.page.size() && !onPage; e++) onPage = std::strstr(c.page[e], c.says) != nullptr;
    EXPECT_TRUE(onPage) << "\"" << c.says << "\" is not on " << c.page[0];
    for (vmBackend b : backends()) {
      vmTestContext ctx;
      compiledCode* code = vmCompileWith(ctx.vm, c.code, 0, b);
      if (std::isnan(c.r)) {
        EXPECT_EQ(code, nullptr) << backendName(b);
      } else {
        ASSERT_NE(code, nullptr) << backendName(b) << ": " << (ctx.error() ? ctx.error() : "");
        vmExecute(code);
        EXPECT_EQ(ctx.var("r"), c.r) << backendName(b);
      }
      vmFreeCode(code);
    }
  }
}

// The numbers of a bin list as the Reference page prints it, after `after`.
std::vector<int> listAfter(const std::string& after, size_t count) {
  std::string text;
  for (size_t e = 1; e < helpReferencePage.size(); e++) text += std::string(helpReferencePage[e]) + " ";
  const size_t at = text.find(after);
  EXPECT_NE(at, std::string::npos) << after;
  std::vector<int> numbers;
  if (at == std::string::npos) return numbers;
  std::istringstream in(text.substr(at + after.size()));
  std::string word;
  while (numbers.size() < count && in >> word) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) continue;
    numbers.push_back(std::atoi(word.c_str()));
  }
  return numbers;
}

// Runs code that leaves 16 complex values (re, im) at slot 0, and gives
// the bin each position holds when the input was a unit value at time 1:
// e^(+2 pi i k / 16) at the position of bin k.
std::vector<int> binsFound(const char* code, vmBackend backend, size_t values) {
  vmTestContext ctx;
  compiledCode* compiled = vmCompileWith(ctx.vm, code, 0, backend);
  EXPECT_NE(compiled, nullptr) << (ctx.error() ? ctx.error() : "");
  vmExecute(compiled);
  vmFreeCode(compiled);
  std::vector<int> bins;
  for (size_t p = 0; p < values; p++) {
    char re[32], im[32];
    std::snprintf(re, sizeof re, "re%zu", p);
    std::snprintf(im, sizeof im, "im%zu", p);
    const double angle = std::atan2(ctx.var(im), ctx.var(re));
    bins.push_back(static_cast<int>(std::lround(angle * 16 / (2 * M_PI)) + 16) % 16);
  }
  return bins;
}

// The bin orders printed for fft, fft_permute and rfft are the ones the
// transforms leave in memory.
TEST(HelpPages, PrintedBinOrdersAreTheTransforms) {
  std::string readBack;
  for (int p = 0; p < 16; p++)
    readBack += "re" + std::to_string(p) + " = buf[" + std::to_string(2 * p) + "]; im" + std::to_string(p) +
                " = buf[" + std::to_string(2 * p + 1) + "];\n";
  const std::string fftCode = "buf = 0; buf[2] = 1; fft(buf, 16);\n" + readBack;
  const std::string permuted = "buf = 0; buf[2] = 1; fft(buf, 16); fft_permute(buf, 16);\n" + readBack;
  // rfft of 16 samples with x[1] = 1 (slot 2): pairs 1 to 7 hold the bins
  // G(1) to G(7); slots 0 and 1 hold the real bins 0 and 8.
  const std::string rfftCode = "buf = 0; buf[2] = 1; rfft(buf, 16);\n" + readBack;
  for (vmBackend b : backends()) {
    SCOPED_TRACE(backendName(b));
    EXPECT_EQ(binsFound(fftCode.c_str(), b, 16), listAfter("For 16:", 16));
    EXPECT_EQ(binsFound(permuted.c_str(), b, 16), listAfter("the positions hold the bins", 16));
    std::vector<int> rfftBins = binsFound(rfftCode.c_str(), b, 8);
    rfftBins[0] = 0;  // slots 0 and 1 are two real bins, not a pair
    EXPECT_EQ(rfftBins, listAfter("(for 16:", 8));
  }
}

// irfft after rfft: every part times size / 2, the 0 Hz part and the part
// at half the sample rate times size.
TEST(HelpPages, RealTransformScalingIsAsPrinted) {
  const char* code =
      "N = 16; m = 0;\n"
      "loop(N, v = 1 + (m & 1 ? -0.5 : 0.5) + cos(2 * $pi * 2 * m / N);\n"
      "  m < N / 2 ? buf[2 * m] = v : buf[2 * (m - N / 2) + 1] = v; m += 1);\n"
      "rfft(buf, N); irfft(buf, N);\n"
      "m = 0; r = 0;\n"
      "loop(N, y = m < N / 2 ? buf[2 * m] : buf[2 * (m - N / 2) + 1];\n"
      "  want = N * (1 + (m & 1 ? -0.5 : 0.5)) + N / 2 * cos(2 * $pi * 2 * m / N);\n"
      "  r = max(r, abs(y - want)); m += 1);\n";
  bool onPage = false;
  for (size_t e = 1; e < helpReferencePage.size(); e++)
    onPage = onPage || std::strstr(helpReferencePage[e], "irfft after rfft multiplies every part of the input by size / 2");
  EXPECT_TRUE(onPage);
  for (vmBackend b : backends()) {
    vmTestContext ctx;
    compiledCode* compiled = vmCompileWith(ctx.vm, code, 0, b);
    ASSERT_NE(compiled, nullptr) << (ctx.error() ? ctx.error() : "");
    vmExecute(compiled);
    vmFreeCode(compiled);
    EXPECT_LT(ctx.var("r"), 1e-9) << backendName(b);
  }
}

// The file-reading examples, rendered by the program itself on each back
// end: an effect made of a file slider whose default file is the first of
// its folder (value 0), the example, and @sample code that shows what the
// example read.
struct fileExample {
  helpPage page;
  const char* heading;
  size_t skip, lines;
  const char* before;  // lines the text tells to add before the example
  const char* sample;  // @sample code
  float left, right;   // the first frame of the output
};

const fileExample kFileExamples[] = {
    // 250 values read: len / 1000.
    {helpReferencePage, "Reading a whole file", 0, 10, "", "spl0 = len / 1000; spl1 = buf[249];", 0.25f, 250.0f / 256},
    // The handle of the default file: its first value.
    {helpEffectFormatPage, "File sliders", 9, 6, "@init\nh = -1; lastfile = -1;\n", "file_var(h, spl0);",
     1.0f / 256, 0},
};

std::vector<float> floatSamples(const std::vector<uint8_t>& wav) {
  std::vector<float> out;
  for (size_t i = 12; i + 8 <= wav.size();) {
    const uint32_t size = wav[i + 4] | wav[i + 5] << 8 | wav[i + 6] << 16 | static_cast<uint32_t>(wav[i + 7]) << 24;
    if (std::memcmp(&wav[i], "data", 4) == 0) {
      for (size_t at = i + 8; at + 4 <= i + 8 + size && at + 4 <= wav.size(); at += 4) {
        float f;
        std::memcpy(&f, &wav[at], 4);
        out.push_back(f);
      }
      break;
    }
    i += 8 + size + (size & 1);
  }
  return out;
}

TEST(HelpPages, FileExamplesReadTheDefaultFile) {
  const char* bin = std::getenv("QUARVELLE_BIN");
  if (!bin) GTEST_SKIP() << "QUARVELLE_BIN not set";
  filesTest::scratchDir dir;
  std::filesystem::create_directories(dir.path("effects"));
  std::filesystem::create_directories(dir.path("data/loops"));
  filesTest::bytes ramp;
  for (int i = 1; i <= 250; i++) ramp.f32(static_cast<float>(i) / 256);
  filesTest::writeFile(dir.path("data/loops/a.raw"), ramp.b);
  filesTest::writeFile(dir.path("data/loops/b.raw"), filesTest::bytes().f32(0.75f).b);
  // 64 frames of stereo float silence at 48000 Hz.
  filesTest::bytes in;
  in.fmt(3, 2, 48000, 8, 32).tag("data").u32(64 * 8);
  for (int i = 0; i < 128; i++) in.f32(0);
  filesTest::writeFile(dir.path("in.wav"), in.riff());

  for (const fileExample& f : kFileExamples) {
    SCOPED_TRACE(f.heading);
    std::string text = "desc:example\nslider5:/loops:a.raw:File\n" + std::string(f.before);
    for (const std::string& line : exampleLines(f.page, f.heading, f.skip, f.lines)) text += line + "\n";
    text += "@sample\n" + std::string(f.sample) + "\n";
    filesTest::writeFile(dir.path("effects/example"), std::vector<uint8_t>(text.begin(), text.end()));
    for (const char* vm : {"portable", "native"}) {
      SCOPED_TRACE(vm);
      std::filesystem::remove(dir.path("out.wav"));
      const std::string cmd = std::string("QUARVELLE_VM=") + vm + " '" + bin + "' -root '" + dir.dir() +
                              "' -render '" + dir.path("in.wav") + "' '" + dir.path("out.wav") +
                              "' -fx example 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const std::vector<float> out = floatSamples(filesTest::readFile(dir.path("out.wav")));
      ASSERT_EQ(out.size(), 128u);
      EXPECT_EQ(out[0], f.left);
      EXPECT_EQ(out[1], f.right);
    }
  }
}

TEST(HelpPages, HeadingsDropTheirMark) {
  helpLine h = helpEntry(helpReferencePage, 1);
  EXPECT_TRUE(h.heading);
  EXPECT_EQ(h.text, "Quarvelle Code Reference");
  helpLine body = helpEntry(helpReferencePage, 3);
  EXPECT_FALSE(body.heading);
  EXPECT_EQ(helpEntry(helpReferencePage, 513).text, "");
}

class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override { resetHelpPositions(); }
  void TearDown() override { resetHelpPositions(); }
  int apply(const helpState& s, helpAction a, int lines = 24) {
    bool redraw = false;
    int r = helpApply(s, a, lines, &redraw);
    redraws += redraw;
    return r;
  }
  int redraws = 0;
};

TEST_F(HelpViewer, ReferenceScrollsWithinItsRangeOnTwentyFourRows) {
  helpState s = effectHelpSet();
  helpCurrentPage = 3;
  EXPECT_EQ(helpMaxScroll(513, 24), 491);
  helpScroll[3] = 480;
  apply(s, helpAction::pageDown);
  EXPECT_EQ(helpScroll[3], 491);
  redraws = 0;
  apply(s, helpAction::pageDown);
  apply(s, helpAction::lineDown);
  EXPECT_EQ(helpScroll[3], 491);
  EXPECT_EQ(redraws, 0) << "at the largest position nothing moves";
  helpScroll[3] = 10;
  apply(s, helpAction::pageUp);
  EXPECT_EQ(helpScroll[3], 0);
  redraws = 0;
  apply(s, helpAction::lineUp);
  EXPECT_EQ(helpScroll[3], 0);
  EXPECT_EQ(redraws, 0);
  apply(s, helpAction::lineDown);
  EXPECT_EQ(helpScroll[3], 1);
}

TEST_F(HelpViewer, ShortPageDoesNotScroll) {
  helpState s = dataFileHelpSet();
  for (int lines : {23, 40}) {
    apply(s, helpAction::lineDown, lines);
    apply(s, helpAction::pageDown, lines);
    EXPECT_EQ(helpScroll[0], 0) << lines << " rows";
  }
  apply(s, helpAction::lineDown, 22);
  EXPECT_EQ(helpScroll[0], 1) << "21 entries scroll by one on 22 rows";
}

TEST_F(HelpViewer, PagesSwitchWithinTheSetAndKeepTheirScroll) {
  helpState s = effectHelpSet();
  apply(s, helpAction::prevPage);
  EXPECT_EQ(helpCurrentPage, 0);
  EXPECT_EQ(redraws, 0);
  apply(s, helpAction::nextPage);
  apply(s, helpAction::lineDown);
  apply(s, helpAction::lineDown);
  for (int i = 0; i < 5; i++) apply(s, helpAction::nextPage);
  EXPECT_EQ(helpCurrentPage, 3);
  apply(s, helpAction::prevPage);
  apply(s, helpAction::prevPage);
  EXPECT_EQ(helpCurrentPage, 1);
  EXPECT_EQ(helpShownScroll(s, 24), 2);
  EXPECT_EQ(apply(s, helpAction::leave), -1);
  EXPECT_EQ(apply(s, helpAction::none), 0);
}

TEST_F(HelpViewer, PositionsCarryOverToTheNextEditor) {
  {
    helpState s = effectHelpSet();
    helpCurrentPage = 2;
    for (int i = 0; i < 12; i++) apply(s, helpAction::lineDown);
  }
  helpState again = effectHelpSet();
  EXPECT_EQ(helpShownPage(again), 2);
  EXPECT_EQ(helpShownScroll(again, 24), 12);
}

TEST_F(HelpViewer, DataSetShowsItsLastPageForAnIndexPastIt) {
  helpState data = dataFileHelpSet();
  helpCurrentPage = 3;
  helpScroll[1] = 100;  // left by the effect set's longer page
  EXPECT_EQ(helpShownPage(data), 1);
  EXPECT_EQ(helpShownScroll(data, 24), helpMaxScroll(32, 24));
  apply(data, helpAction::nextPage);
  EXPECT_EQ(helpShownPage(data), 1);
  apply(data, helpAction::prevPage);
  EXPECT_EQ(helpCurrentPage, 0) << "Left goes to the page before the one shown";
  apply(data, helpAction::nextPage);
  apply(data, helpAction::lineUp);
  EXPECT_EQ(helpScroll[1], helpMaxScroll(32, 24) - 1);
}

}  // namespace
