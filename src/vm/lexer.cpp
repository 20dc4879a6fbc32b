// The lexer of rewritten statements. Each call takes the longest match among
// six rules: hexadecimal (a digit, hex digits, h), decimal with a d suffix,
// decimal, fraction, name, and single-character operator. A character that
// starts no rule is not consumed: a zero-length number is delivered instead,
// and the parser, which never accepts two numbers in a row, fails there.
#include "vm/lexer.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "vm/functionTable.h"
#include "vm/nameCache.h"
#include "vm/sharedRegisters.h"
#include "vm/vmContext.h"

namespace {

// Function names are short; a longer name is never looked up in the table.
constexpr size_t kLongestRowName = 100;

using namespace lexerChars;

bool isDigit(char c) { return hasClass(c, kDigit); }
bool isHexDigit(char c) { return hasClass(c, kHex); }
bool startsName(char c) { return hasClass(c, kAlpha | kUnderscore); }
bool isNameChar(char c) { return hasClass(c, kAlpha | kUnderscore | kDigit); }

// Hex digits are accumulated in 32 bits, so only the last eight count, and
// the result is read as signed: 80000000h is -2147483648.
double hexValue(std::string_view digits) {
  uint32_t v = 0;
  for (char c : digits) v = (v << 4) | static_cast<uint32_t>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  return static_cast<int32_t>(v);
}

// Decimal integers saturate instead of wrapping.
double decimalValue(std::string_view digits) {
  int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<double>(v);
}

// digits.digits[e[digits]]: the longest valid prefix as a double, 0 for a
// lone `.`. Conversion ignores the locale.
double fractionValue(std::string_view text) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  (void)ptr;
  if (ec != std::errc::result_out_of_range) return ec == std::errc() ? v : 0.0;
  // Out of range: the exponent has no sign, so the value overflows unless the
  // mantissa is a tiny fraction (many zeros after the point).
  size_t i = 0;
  while (i < text.size() && text[i] == '0') ++i;
  if (i < text.size() && isDigit(text[i])) return std::numeric_limits<double>::infinity();
  long zeros = 0;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && text[i] == '0'; ++i) ++zeros;
  long exponent = 0;
  size_t e = text.find_first_of("eE");
  if (e != std::string_view::npos)
    for (size_t k = e + 1; k < text.size() && exponent < 100000; ++k) exponent = exponent * 10 + (text[k] - '0');
  return exponent > zeros ? std::numeric_limits<double>::infinity() : 0.0;
}

// Exactly representable powers of ten: a decimal of at most 15 digits is
// an integer below 2^53 divided by one of these, and that one division
// rounds as a full decimal conversion does.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The common numbers, plain integers and short fractions such as 0.25,
// without the search over the rules: true with `t` set when the text after
// the digits rules out hex, the d suffix and an exponent.
bool plainNumber(std::string_view rest, token& t) {
  size_t i = 0;
  uint64_t mantissa = 0;
  for (; i < rest.size() && isDigit(rest[i]) && i < 16; ++i) mantissa = mantissa * 10 + (rest[i] - '0');
  const size_t digits = i;
  if (i < rest.size() && (isHexDigit(rest[i]) || (rest[i] | 0x20) == 'h')) return false;
  if (i >= rest.size() || rest[i] != '.') {
    // Only decimal digits: rules 1, 2 and 4 match nothing longer.
    if (digits == 0 || digits > 9) return false;
    t.kind = tokenKind::number;
    t.length = digits;
    t.value = static_cast<double>(mantissa);  // below 10^9: no saturation
    return true;
  }
  ++i;
  for (; i < rest.size() && isDigit(rest[i]) && i < 17; ++i) mantissa = mantissa * 10 + (rest[i] - '0');
  if (i < rest.size() && (isDigit(rest[i]) || (rest[i] | 0x20) == 'e')) return false;
  const size_t fraction = i - digits - 1;
  if (digits + fraction == 0 || digits + fraction > 15) return false;
  // Rule 4 is the longest match: rule 1 stops at the point, rule 2 before it.
  t.kind = tokenKind::number;
  t.length = i;
  t.value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
  return true;
}

// Kept out of line, as nameToken is, so that the common one-character tokens
// take a short path through nextToken.
[[gnu::noinline]] token numberToken(std::string_view rest) {
  {
    token t;
    if (plainNumber(rest, t)) return t;
  }
  // Rule 1: a digit, hex digits, then h.
  size_t hexLen = 0;
  if (isDigit(rest[0])) {
    size_t i = 1;
    while (i < rest.size() && isHexDigit(rest[i])) ++i;
    if (i < rest.size() && (rest[i] | 0x20) == 'h') hexLen = i + 1;
  }
  // Rules 2 and 3: digits, with or without a d.
  size_t digits = 0;
  while (digits < rest.size() && isDigit(rest[digits])) ++digits;
  size_t decLen = digits;
  if (digits > 0 && digits < rest.size() && (rest[digits] | 0x20) == 'd') ++decLen;
  // Rule 4: digits, a point, digits, and an optional unsigned exponent.
  size_t fracLen = 0;
  if (digits < rest.size() && rest[digits] == '.') {
    size_t i = digits + 1;
    while (i < rest.size() && isDigit(rest[i])) ++i;
    if (i < rest.size() && (rest[i] | 0x20) == 'e') {
      ++i;
      while (i < rest.size() && isDigit(rest[i])) ++i;
    }
    fracLen = i;
  }
  token t;
  t.kind = tokenKind::number;
  if (hexLen >= decLen && hexLen >= fracLen) {
    t.length = hexLen;
    t.value = hexValue(rest.substr(0, hexLen - 1));
  } else if (fracLen > decLen) {
    t.length = fracLen;
    t.value = fractionValue(rest.substr(0, fracLen));
  } else {
    t.length = decLen;
    t.value = decimalValue(rest.substr(0, digits));
  }
  return t;
}

// Registers first, then the context's variables (which shadow functions),
// then the function table; anything else becomes a new variable.
token lookUpName(vmContext* vm, std::string_view name) {
  token t;
  t.length = name.size();
  int reg = sharedRegisterNumber(name);
  if (reg >= 0) {
    t.kind = tokenKind::reg;
    t.index = reg;
    return t;
  }
  int var = vm->vars.find(name);
  if (var < 0 && name.size() <= kLongestRowName) {
    int params = 0;
    int row = vmFindRowNamed(name, &params);
    if (row >= 0) {
      t.kind = tokenKind::func;
      t.index = row;
      t.params = params;
      return t;
    }
  }
  if (var < 0) var = vm->vars.findOrCreate(name);
  t.kind = tokenKind::variable;
  t.index = var;
  return t;
}

// `room`: characters that may be read from the name's start.
[[gnu::noinline]] token nameToken(vmContext* vm, std::string_view name, size_t room) {
  nameCache& cache = vm->names;
  if (!cache.keeps(name)) return lookUpName(vm, name);
  const nameCache::key k = nameCache::keyOf(name, room);
  if (const token* known = cache.find(k)) return *known;
  const token t = lookUpName(vm, name);
  cache.add(k, t);
  return t;
}

}  // namespace

token lexNumber(std::string_view rest) { return numberToken(rest); }

token nextToken(vmContext* vm, lexer& lx) {
  const std::string_view text = lx.text;
  while (lx.pos < text.size() && hasClass(text[lx.pos], kBlank)) ++lx.pos;
  token t;
  if (lx.pos >= text.size()) return t;  // end, length 0
  const std::string_view rest = text.substr(lx.pos);
  const char c = rest[0];
  if (isDigit(c) || c == '.') {
    t = numberToken(rest);
  } else if (startsName(c)) {
    size_t n = 1;
    while (n < rest.size() && isNameChar(rest[n])) ++n;
    t = nameToken(vm, rest.substr(0, n), rest.size());
  } else if (hasClass(c, kOperator)) {
    t.kind = static_cast<tokenKind>(c);
    t.length = 1;
  } else {
    t.kind = tokenKind::number;  // zero length, value 0: the parser fails here
  }
  lx.pos += t.length;
  vm->columnCount += static_cast<int>(t.length);
  return t;
}
