// The line grammar of effect files. Each line is classified by its first
// characters, in a fixed order: slider declaration, description, data file
// name, directive, and otherwise code for the section that is open.

#include "effects/effectParse.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kSliderDescMax = 63;
constexpr size_t kEffectDescMax = 511;
constexpr size_t kFileReadMax = 1023;  // what one fgets into a 1024-byte buffer takes
constexpr size_t kEditorPieceMax = 1022;

// Drops one trailing line feed only; a carriage return before it stays, unlike withoutLineEnds.
// File lines have their carriage returns stripped already.
std::string_view withoutLineFeed(std::string_view s) {
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

std::string_view withoutLineEnds(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A decimal number where it starts, as atof would read it, but independent
// of the locale (a curses program may have switched LC_NUMERIC) and never
// reading "inf" or "nan": an effect file cannot smuggle those into a range.
double readDecimal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) i++;
  bool negative = false;
  // The sign is read here because from_chars takes no leading '+'. A second sign, as in "--5",
  // then fails the check below and gives 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Only a digit or a point may begin the number. "  -0.25>" gives -0.25, while "x", "" and "-inf"
  // all give 0.
  if (i >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value);
  (void)end;
  // The sign is applied afterwards, so "1e999" gives DBL_MAX and "-1e999" gives -DBL_MAX. An
  // unparsable "." gives 0.
  if (ec == std::errc::result_out_of_range) value = DBL_MAX;  // tiny values come back as 0 already
  else if (ec != std::errc()) value = 0;
  return negative ? -value : value;
}

// Returns an empty view when s holds nothing but the given characters, so callers can slice it
// without checking.
std::string_view skipSpaces(std::string_view s, std::string_view what) {
  size_t i = s.find_first_not_of(what);
  return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

void warn(effectParse& parse, std::string text) { parse.messages.push_back(std::move(text)); }

// "sliderN:default<min,max,increment{name,name}>description" and its
// shorter forms.
void parseNumericSlider(sliderParse& sp, std::string_view s) {
  constexpr auto npos = std::string_view::npos;
  sp.defaultValue = readDecimal(s);
  size_t opener = s.find_first_of("<,");
  size_t descFrom = npos;
  if (opener != npos && s[opener] == '<') {
    size_t pos = opener + 1;
    sp.min = readDecimal(s.substr(pos));
    size_t c = s.find_first_of(",>", pos);
    if (c != npos && s[c] == ',') {
      pos = c + 1;
      sp.max = readDecimal(s.substr(pos));
      c = s.find_first_of(",>", pos);
      if (c != npos && s[c] == ',') {
        pos = c + 1;
        sp.increment = readDecimal(s.substr(pos));
        sp.hasIncrement = true;
        c = s.find_first_of("{>", pos);
        if (c != npos && s[c] == '{') {
          pos = c + 1;
          for (;;) {
            size_t e = s.find_first_of(",}>", pos);
            std::string_view name = s.substr(pos, e == npos ? npos : e - pos);
            if (!name.empty()) sp.valueNames.emplace_back(name);
            if (e == npos) { pos = s.size(); break; }
            if (s[e] == ',') { pos = e + 1; continue; }
            // The position is left on a '>' so that the search for the closer below finds it.
            pos = s[e] == '}' ? e + 1 : e;  // a '>' also closes the range below
            break;
          }
          c = pos;
        }
      }
    }
    // Without a '>', as in "0<0,1", no closer is found and the description stays empty.
    pos = c == npos ? s.size() : c;
    size_t closer = s.find('>', pos);
    if (closer != npos) descFrom = closer + 1;
  } else if (opener != npos) {
    descFrom = opener + 1;
  }
  if (descFrom != npos)
    sp.description = std::string(skipSpaces(s.substr(descFrom), " ,").substr(0, kSliderDescMax));
}

// "sliderN:/directory:default file:description".
void parseFileSlider(effectParse& parse, sliderParse& sp, std::string_view s) {
  constexpr auto npos = std::string_view::npos;
  std::string_view rest = s.substr(1);
  size_t dirEnd = rest.find(':');
  sp.pathDir = std::string(rest.substr(0, dirEnd));
  // An empty directory, as in "/:a:b", stays empty instead of becoming "/".
  if (!sp.pathDir.empty() && sp.pathDir.back() != '/') sp.pathDir += '/';
  size_t fileEnd = dirEnd == npos ? npos : rest.find(':', dirEnd + 1);
  if (fileEnd == npos) {
    // pathDir may already be set, but isPath stays false and the description stays empty, so the
    // slider counts as undefined.
    warn(parse, "warning: got 'sliderX:' with a path and incomplete parameters");
    return;
  }
  sp.defaultFile = std::string(rest.substr(dirEnd + 1, fileEnd - dirEnd - 1));
  sp.description = std::string(skipSpaces(rest.substr(fileEnd + 1), " ").substr(0, kSliderDescMax));
  sp.isPath = true;
}

bool isSliderLine(std::string_view line) {
  // Only slider1 to slider8 match. "slider9:" or "slider10:" falls through and is treated as code
  // of the open section.
  return line.size() >= 8 && line.starts_with("slider") && line[6] >= '1' && line[6] <= '8' &&
         line[7] == ':';
}

void parseSliderLine(effectParse& parse, std::string_view line) {
  if (parse.current != kParseNoSection) warn(parse, "warning: got 'sliderX:' following a @ directive");
  // A slider line closes the open section, so the code lines after it are dropped until the next
  // directive.
  parse.current = kParseNoSection;
  // The index is 0 to 7, which isSliderLine guarantees.
  sliderParse& sp = parse.sliders[line[6] - '1'];
  // The template text survives a redeclaration, so an "@template slider N" section may come before
  // its slider line. Every other field starts fresh, so the last declaration wins.
  std::string keptTemplate = std::move(sp.templateText);
  sp = sliderParse();
  sp.templateText = std::move(keptTemplate);
  std::string_view s = withoutLineFeed(line).substr(8);
  if (!s.empty() && s[0] == '/') parseFileSlider(parse, sp, s);
  else parseNumericSlider(sp, s);
}

// Unlike a slider line this leaves the open section open, so the code lines after it still go
// there. A later "desc:" replaces an earlier one.
void parseDescLine(effectParse& parse, std::string_view line) {
  if (parse.current != kParseNoSection) warn(parse, "warning: got 'desc:' following a @ directive");
  std::string_view text = skipSpaces(withoutLineFeed(line).substr(5), " ");
  parse.description = std::string(text.substr(0, kEffectDescMax));
}

void parseFilenameLine(effectParse& parse, std::string_view line) {
  if (parse.current != kParseNoSection)
    warn(parse, "warning: got 'filename:' following a @ directive");
  std::string_view rest = line.substr(9);
  if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) {
    warn(parse, "warning: malformed filename: line");
    return;
  }
  // The number is clamped so that a long run of digits cannot overflow. It only decides whether to
  // warn, and the name is always appended at the end.
  long number = 0;
  for (size_t i = 0; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); i++)
    number = std::min(number * 10 + (rest[i] - '0'), 2147483647L);
  if (number != static_cast<long>(parse.fileNames.size())) {
    char text[96];
    std::snprintf(text, sizeof text, "warning: filename: parameter %ld out of sequence", number);
    warn(parse, text);
  }
  size_t comma = line.find(',');
  if (comma == std::string_view::npos) {
    warn(parse, "warning: filename: requires ,filename");
    return;
  }
  // The name is whatever follows the first comma on the line, without its line ends.
  // "filename:0,loop.wav" adds "loop.wav".
  parse.fileNames.emplace_back(withoutLineEnds(line.substr(comma + 1)));
}

bool isWhite(std::string_view s, size_t at) {
  // The end of the string counts as white, so a directive with no line feed after it still
  // matches.
  return at >= s.size() || std::isspace(static_cast<unsigned char>(s[at]));
}

// "@template slider N": the slider number (1 to 8), or 0 when the line is
// not that directive.
int templateSliderOf(std::string_view line) {
  constexpr std::string_view prefix = "@template slider";
  if (!line.starts_with(prefix)) return 0;
  size_t i = prefix.size();
  while (i < line.size() && line[i] == ' ') i++;
  // "@template slider 3" gives 3, and "@template slider3" also gives 3. "@template slider 12"
  // fails the whitespace check after the '1', gives 0 and becomes an unknown directive.
  if (i >= line.size() || line[i] < '1' || line[i] > '8' || !isWhite(line, i + 1)) return 0;
  return line[i] - '0';
}

void parseDirective(effectParse& parse, std::string_view line) {
  static constexpr std::pair<std::string_view, int> kSections[] = {
      {"init", kSecInit}, {"slider", kSecSlider}, {"block", kSecBlock},
      {"sample", kSecSample}, {"serialize", kSecSerialize}};
  for (auto [word, section] : kSections) {
    // The whitespace check rejects "@initfoo". A repeated "@sample" appends to the same section
    // text.
    if (line.substr(1).starts_with(word) && isWhite(line, 1 + word.size())) {
      parse.current = section;
      // Only the first directive of a section records its line number.
      if (parse.sectionLine[section] < 0) parse.sectionLine[section] = parse.lineNumber;
      return;
    }
  }
  if (int n = templateSliderOf(line)) {
    // Templates map to 100 to 107, above every section index, which is the order parseEffectLine
    // tests them in.
    parse.current = kParseTemplate0 + n - 1;
    return;
  }
  warn(parse, "Unknown directive '" + std::string(line) + "'");
  // The section is closed so that the lines after an unknown directive are dropped.
  parse.current = kParseNoSection;
}

}  // namespace

void parseEffectLine(effectParse& parse, std::string_view line) {
  // Counting comes first, so the first line is 1. The count is of delivered pieces, so a file line
  // longer than a piece advances it more than once.
  parse.lineNumber++;
  if (isSliderLine(line)) parseSliderLine(parse, line);
  else if (line.starts_with("desc:")) parseDescLine(parse, line);
  else if (line.starts_with("filename:")) parseFilenameLine(parse, line);
  else if (line.starts_with("@")) parseDirective(parse, line);
  else if (parse.current >= kParseTemplate0) parse.sliders[parse.current - kParseTemplate0].templateText += line;
  else if (parse.current != kParseNoSection) parse.sectionText[parse.current] += line;
}

// Lines before the first directive are dropped without a warning.
effectParse parseEffectLines(const std::vector<std::string>& lines) {
  effectParse parse;
  for (const std::string& line : lines) parseEffectLine(parse, line);
  return parse;
}

std::vector<std::string> readEffectFileLines(FILE* file) {
  std::vector<std::string> lines;
  char buf[kFileReadMax + 1];
  while (std::fgets(buf, sizeof buf, file)) {
    size_t n = std::strlen(buf);
    // A piece whose first byte is a NUL byte stops the reading.
    if (n == 0) break;
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) n--;
    lines.emplace_back(buf, n);
    lines.back() += '\n';
  }
  return lines;
}

std::vector<std::string> editorEffectLines(const editorLineList& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    size_t at = 0;
    // With a line of 2500 characters this gives 1022, 1022 and then 456 characters plus '\n'. Only
    // the last piece gets a line feed, and an empty line gives "\n".
    while (line.size() - at > kEditorPieceMax) {
      out.push_back(line.substr(at, kEditorPieceMax));
      at += kEditorPieceMax;
    }
    out.push_back(line.substr(at) + '\n');
  }
  return out;
}
