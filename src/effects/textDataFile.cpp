// Text data files. Values are read one token at a time, so a file of any
// length needs only the token buffer; every odd token is skipped rather
// than reported, since effect code has no way to show an error.
#include "effects/textDataFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <strings.h>

#include "vm/toInt32.h"

namespace {

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// These characters start a binary step in readExpression; ')' is among them so that a closing
// parenthesis ends an inner expression instead of being skipped as filler.
bool isOperator(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '|' || c == '&' || c == '^' || c == ')';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const symbolConstant* findSymbol(const std::vector<symbolConstant>& symbols, std::string_view name) {
  for (const symbolConstant& s : symbols)
    if (sameName(s.name, name)) return &s;
  return nullptr;
}

// Scanning state over one token.
struct cursor {
  const char* p;
  const char* end;
  bool atEnd() const { return p >= end; }
  char peek() const { return p < end ? *p : '\0'; }
};

bool readExpression(cursor& c, const std::vector<symbolConstant>& symbols, double* out);

// from_chars leaves the value alone when it is out of range; like strtod,
// give an infinity for overflow and zero for underflow. The order of
// magnitude is that of the first nonzero digit, moved by the exponent.
double outOfRangeMagnitude(const char* p, const char* end) {
  long order = 0;
  bool seenPoint = false, seenNonZero = false;
  for (; p < end && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      seenPoint = true;
    } else if (*p >= '0' && *p <= '9') {
      if (*p != '0') seenNonZero = true;
      // Example: "123.4e400" has order 3 from its three integer digits, so 3 + 400 > 0 means
      // overflow; "0.001e-400" has order -2 from the zeros after the point, so the sum is negative
      // and the result is zero.
      if (seenNonZero && !seenPoint) ++order;
      if (!seenNonZero && seenPoint) --order;
    }
  }
  long exponent = 0;
  if (p < end) {
    ++p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // The exponent is capped at 100000 so a long run of digits cannot overflow the long; an
    // exponent that large already decides the sign of the sum.
    for (; p < end; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000L);
    if (negative) exponent = -exponent;
  }
  return order + exponent > 0 ? HUGE_VAL : 0.0;
}

// Decimal floating point: optional '-', digits, optional fraction, optional
// exponent, with at least one mantissa digit. No "inf", "nan" or hex forms.
bool readDecimal(cursor& c, double* out) {
  const char* q = c.p;
  if (q < c.end && *q == '-') ++q;
  int digits = 0;
  while (q < c.end && std::isdigit(static_cast<unsigned char>(*q))) ++q, ++digits;
  if (q < c.end && *q == '.') {
    ++q;
    while (q < c.end && std::isdigit(static_cast<unsigned char>(*q))) ++q, ++digits;
  }
  // A lone '-' or '.' has no mantissa digit and is not a number, so readOperand goes on to the
  // other forms.
  if (digits == 0) return false;
  if (q < c.end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (e < c.end && (*e == '+' || *e == '-')) ++e;
    // An 'e' with no digit after it is left out of the number, so "2e" reads as 2 and the 'e' then
    // ends the expression.
    if (e < c.end && std::isdigit(static_cast<unsigned char>(*e))) {
      while (e < c.end && std::isdigit(static_cast<unsigned char>(*e))) ++e;
      q = e;
    }
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(c.p, q, value);
  // When the value is out of range, outOfRangeMagnitude chooses infinity or zero, and the sign
  // comes from a leading '-'.
  if (ec == std::errc::result_out_of_range)
    value = std::copysign(outOfRangeMagnitude(c.p, q), *c.p == '-' ? -1.0 : 1.0);
  else if (ec != std::errc())
    return false;
  c.p = q;
  *out = value;
  return true;
}

int digitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 99;
}

// "b1010", "xFF", "o17": unsigned 32-bit, saturating.
bool readBased(cursor& c, double* out) {
  int base;
  switch (c.peek()) {
    case 'b': case 'B': base = 2; break;
    case 'x': case 'X': base = 16; break;
    case 'o': case 'O': base = 8; break;
    default: return false;
  }
  const char* q = c.p + 1;
  // Without a valid digit right after the prefix letter the token is not a based number; "xyz"
  // then falls through to readConstant as a name.
  if (q >= c.end || digitValue(*q) >= base) return false;
  uint64_t value = 0;
  for (; q < c.end && digitValue(*q) < base; ++q) {
    value = value * base + digitValue(*q);
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  c.p = q;
  *out = static_cast<double>(value);
  return true;
}

bool readConstant(cursor& c, const std::vector<symbolConstant>& symbols, double* out) {
  const char* q = c.p;
  while (q < c.end && isBlank(*q)) ++q;
  const char* name = q;
  while (q < c.end && isNameChar(*q)) ++q;
  if (q == name) return false;
  const symbolConstant* s = findSymbol(symbols, std::string_view(name, q - name));
  // An unknown name is no operand, so textReadValue skips a token that starts with one.
  if (!s) return false;
  c.p = q;
  *out = s->value;
  return true;
}

bool readOperand(cursor& c, const std::vector<symbolConstant>& symbols, double* out) {
  char first = c.peek();
  if (c.atEnd()) return false;
  if (first == '(') {
    // The inner cursor stops just past its ')', and c resumes there: "(1+2)*3" gives 3 inside,
    // then 9.
    cursor inner{c.p + 1, c.end};
    if (!readExpression(inner, symbols, out)) return false;
    c.p = inner.p;
    return true;
  }
  if (first == '-' || first == '.' || std::isdigit(static_cast<unsigned char>(first)))
    if (readDecimal(c, out)) return true;
  if (readBased(c, out)) return true;
  return readConstant(c, symbols, out);
}

double apply(char op, double a, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    case '|': return toInt32(a) | toInt32(b);
    case '&': return toInt32(a) & toInt32(b);
    default:  return toInt32(a) ^ toInt32(b);
  }
}

// Evaluates from c.p; a closing ')' is consumed and ends the expression.
bool readExpression(cursor& c, const std::vector<symbolConstant>& symbols, double* out) {
  double acc;
  if (!readOperand(c, symbols, &acc)) return false;
  for (;;) {
    while (!c.atEnd() && !isNameChar(*c.p) && !isOperator(*c.p)) ++c.p;
    // A name character here, as in "2 3" or "4abc", ends the expression with the value read so
    // far.
    if (c.atEnd() || isNameChar(*c.p)) break;
    char op = *c.p++;
    if (op == ')') break;
    double operand;
    // A missing right operand ends the expression but keeps what was read: "5*" gives 5.
    if (!readOperand(c, symbols, &operand)) break;
    // No precedence: "1+2*3" is (1+2)*3 = 9.
    acc = apply(op, acc, operand);
  }
  *out = acc;
  return true;
}

void define(std::vector<symbolConstant>& symbols, std::string_view token, size_t eq) {
  double value;
  // The right side is evaluated with the constants defined so far; when it has no operand, the
  // definition is dropped.
  if (!textEvaluate(token.substr(eq + 1), symbols, &value)) return;
  size_t start = 0;
  while (start < eq && isBlank(token[start])) ++start;
  size_t stop = start;
  while (stop < eq && isNameChar(token[stop])) ++stop;
  if (stop == start) return;
  std::string_view name = token.substr(start, stop - start);
  for (symbolConstant& s : symbols)
    if (sameName(s.name, name)) {
      s.value = value;
      return;
    }
  symbols.push_back({value, std::string(name)});
}

}  // namespace

int textReadToken(FILE* file, char* token) {
  int length = 0;
  bool comment = false;
  for (;;) {
    int ch = getc_unlocked(file);
    if (ch == EOF) break;
    // A line break ends both a comment and a token; empty lines are passed over, so 0 comes back
    // only at end of file.
    if (ch == '\r' || ch == '\n') {
      comment = false;
      if (length == 0) continue;
      break;
    }
    if (comment) continue;
    if ((ch == ' ' || ch == '\t') && length == 0) continue;
    // A ';' or '#' drops the rest of the line; any text before it still forms the token, which is
    // returned at the line break.
    if (ch == ';' || ch == '#') {
      comment = true;
      continue;
    }
    if (ch == ',') {
      if (length == 0) continue;
      break;
    }
    token[length++] = static_cast<char>(ch);
    // A longer token is split here, and the rest is read as the next token.
    if (length == kTextTokenMax) break;
  }
  token[length] = '\0';
  return length;
}

bool textEvaluate(std::string_view text, const std::vector<symbolConstant>& symbols, double* out) {
  cursor c{text.data(), text.data() + text.size()};
  return readExpression(c, symbols, out);
}

bool textReadValue(FILE* file, std::vector<symbolConstant>& symbols, double* out) {
  char token[kTextTokenMax + 1];
  for (;;) {
    int length = textReadToken(file, token);
    if (length == 0) return false;
    std::string_view text(token, length);
    size_t eq = text.find('=');
    if (eq != std::string_view::npos) {
      define(symbols, text, eq);
      continue;
    }
    // Tokens that yield no value are skipped, so the loop ends only with a value or at end of
    // file.
    if (textEvaluate(text, symbols, out)) return true;
  }
}
