// Source rewriting: comments, named constants, `;` inside parentheses, and
// operators turned into calls by scanning their operands in the text.
//
// An operator's left operand is cut from the output already produced, so a
// later operator takes a whole earlier call as its left operand when the
// scanning rules allow; its right operand is scanned forward in the source
// and rewritten on its own. That inner rewrite is what a recursive
// implementation would do with a recursive call; here it is a frame on an
// explicit stack that writes straight into the shared output, so input
// nesting cannot exhaust the machine stack.
#include "vm/rewriteSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vm/lineMap.h"

namespace {

// Operand classes. Left: 0 identifier-like, 1 back to ":(,;?%". Right: 0
// identifier-like, 2 up to ",):?;" or && ||, 3 up to ",);" or an unmatched
// `:`, 4 as 3 but one unmatched `:` belongs to it, 5 up to the matching `]`.
constexpr signed char kNoLeft = -1;

struct rewriteRow {
  char first;
  char second;  // 0: a one-character operator
  signed char leftClass;
  signed char rightClass;
  const char* name;
};

// Searched in this order: two-character operators before their one-character
// prefixes, and `!=` before `!`.
constexpr rewriteRow operatorRewriteTable[] = {
    {'+', '=', 0, 3, "_addop"},  {'-', '=', 0, 3, "_subop"}, {'%', '=', 0, 3, "_modop"},
    {'|', '=', 0, 3, "_orop"},   {'&', '=', 0, 3, "_andop"}, {'/', '=', 0, 3, "_divop"},
    {'*', '=', 0, 3, "_mulop"},  {'^', '=', 0, 3, "_powop"}, {'=', '=', 1, 2, "_equal"},
    {'<', '=', 1, 2, "_beleq"},  {'>', '=', 1, 2, "_aboeq"}, {'<', 0, 1, 2, "_below"},
    {'>', 0, 1, 2, "_above"},    {'!', '=', 1, 2, "_noteq"}, {'|', '|', 1, 2, "_or"},
    {'&', '&', 1, 2, "_and"},    {'=', 0, 0, 3, "_set"},     {'%', 0, 0, 0, "_mod"},
    {'^', 0, 0, 0, "pow"},       {'[', 0, 0, 5, "_mem"},     {'!', 0, kNoLeft, 0, "_not"},
    {'?', 0, 1, 4, "_if"},
};

constexpr bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr bool inSet(char c, const char* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// For each character, the rows that start with it, in search order; most
// characters start none, and no character starts more than two.
struct rowsByFirstChar {
  signed char rows[256][2] = {};

  constexpr rowsByFirstChar() {
    for (auto& r : rows) r[0] = r[1] = -1;
    for (int i = 0; i < static_cast<int>(std::size(operatorRewriteTable)); ++i) {
      signed char* r = rows[static_cast<unsigned char>(operatorRewriteTable[i].first)];
      r[r[0] < 0 ? 0 : 1] = static_cast<signed char>(i);
    }
  }
};
constexpr rowsByFirstChar kRowsByFirst;

const rewriteRow* findRow(char c, char next) {
  for (signed char i : kRowsByFirst.rows[static_cast<unsigned char>(c)]) {
    if (i < 0) break;
    const rewriteRow& row = operatorRewriteTable[i];
    if (row.second == 0 || row.second == next) return &row;
  }
  return nullptr;
}

// Characters that the main loop copies to the output unchanged and without
// any other effect; runs of them are copied in one go. Everything else may
// be a comment, a constant, a line break, a paren, a `;` or an operator.
struct plainChars {
  bool is[256] = {};

  constexpr plainChars() {
    for (int c = 1; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      is[c] = ch == ' ' || (!isWhite(ch) && !inSet(ch, "/$();"));
    }
    for (const rewriteRow& row : operatorRewriteTable) is[static_cast<unsigned char>(row.first)] = false;
  }
};
constexpr plainChars kPlain;

// Characters that start only two-character operators (+ - * | & before `=`
// or their double): alone they are copied like plain ones. Arithmetic is
// most of a section, and stepping over each such operator on its own would
// cost a trip through every other case.
struct pairOnlyChars {
  bool is[256] = {};

  constexpr pairOnlyChars() {
    for (const rewriteRow& row : operatorRewriteTable) {
      const char c = row.first;
      if (isWhite(c) || inSet(c, "/$();")) continue;
      bool allPairs = true;
      for (const rewriteRow& other : operatorRewriteTable)
        if (other.first == c && other.second == 0) allPairs = false;
      is[static_cast<unsigned char>(c)] = allPairs;
    }
  }
};
constexpr pairOnlyChars kPairOnly;

// For the characters of kPairOnly, the second characters that make them an
// operator (0 for none): findRow(c, next) finds a row exactly when next is
// one of these.
struct pairSeconds {
  char of[256][2] = {};

  constexpr pairSeconds() {
    for (const rewriteRow& row : operatorRewriteTable) {
      char* seconds = of[static_cast<unsigned char>(row.first)];
      if (row.second) seconds[seconds[0] ? 1 : 0] = row.second;
    }
  }
};
constexpr pairSeconds kPairSeconds;

// What the main loop's copying run does with each character: copy it,
// count a paren, copy a white character as a space, look at the next
// character (an operator may start here), or stop.
enum runMark : unsigned char { kRunStop, kRunCopy, kRunOpen, kRunClose, kRunWhite, kRunPair, kRunSlash };
struct runMarks {
  unsigned char of[256] = {};

  constexpr runMarks() {
    for (int c = 0; c < 256; ++c) {
      if (kPlain.is[c]) of[c] = kRunCopy;
      else if (kPairOnly.is[c]) of[c] = kRunPair;
      else if (c != ' ' && isWhite(static_cast<char>(c))) of[c] = kRunWhite;
    }
    of[static_cast<unsigned char>('(')] = kRunOpen;
    of[static_cast<unsigned char>(')')] = kRunClose;
    of[static_cast<unsigned char>('/')] = kRunSlash;
  }
};
constexpr runMarks kRun;

// What each character means to a left-operand scan of class 0 or 1,
// scanning back: one lookup per character, and most are stepped over.
enum leftScanMark : unsigned char { kLeftStep, kLeftClose, kLeftOpen, kLeftStop };
struct leftScanMarks {
  unsigned char of[2][256] = {};
  constexpr leftScanMarks() {
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      if (!(isWhite(ch) || isAlnum(ch) || ch == '_' || ch == '.')) of[0][c] = kLeftStop;
    }
    for (char c : {':', ',', ';', '?', '%'}) of[1][static_cast<unsigned char>(c)] = kLeftStop;
    for (auto& marks : of) {
      marks[static_cast<unsigned char>(')')] = kLeftClose;
      marks[static_cast<unsigned char>('(')] = kLeftOpen;
    }
  }
};
constexpr leftScanMarks kLeftScan;

// The text being rewritten by one (conceptually recursive) call: a range of
// the source, with its own paren depth and its own start in the output,
// below which its left-operand scans never reach.
struct frame {
  size_t pos = 0;
  size_t end = 0;
  size_t outBase = 0;
  int depth = 0;
  // The operator whose right operand this frame rewrites; null at the top.
  const rewriteRow* row = nullptr;
  size_t callStart = 0;  // where that operator's output begins
  // `[` only: the cut left operand, kept in the rewriter's store of them
  // from `leftAt` on (a frame of plain data is cheap to push and pop).
  size_t leftAt = 0;
  size_t leftLength = 0;
  size_t resume = 0;     // where the enclosing frame continues
};

// Characters that can end or change a right-operand scan, by scan state.
// Every other character is stepped over without effect, so a scan can jump
// from one of these to the next; that keeps chains like a=b=c=... or !!!!a
// linear instead of rescanning the rest of the text at every operator.
enum scanSet { kBeforeBegun, kClass2, kClass3, kClass5, kNested, kClass0Begun, kScanSets };

constexpr bool inScanSet(char c, int set) {
  if (c == '(' || c == ')' || c == '/') return true;
  if (set == kNested) return false;
  if (c == ';' || c == ',') return true;
  switch (set) {
    case kBeforeBegun: return isAlnum(c) || c == '_' || c == ':';
    case kClass2: return inSet(c, ":?|&");
    case kClass3: return c == '?' || c == ':';
    case kClass0Begun: return !(isAlnum(c) || c == '_' || isWhite(c) || c == '.');
    default: return c == '[' || c == ']';
  }
}

// The same sets by character, for stepping over the quiet characters of a
// short scan one table lookup at a time. A begun identifier-like operand
// ends at almost anything, so it has a set of its own here.
struct scanSetTables {
  bool in[kScanSets][256] = {};

  constexpr scanSetTables() {
    for (int set = 0; set < kScanSets; ++set)
      for (int c = 0; c < 256; ++c) in[set][c] = inScanSet(static_cast<char>(c), set);
  }
};
constexpr scanSetTables kScanTables;

// The first position in [i, end) holding a character of scan set `set`, or
// `end`. Sets of a few characters are searched 16 bytes at a time where the
// machine allows; an operand often runs to the end of its statement.
#if defined(__SSE2__)
template <char... cs>
size_t findAny(const char* s, size_t i, size_t end) {
  for (; i + 16 <= end; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i hit = (_mm_cmpeq_epi8(v, _mm_set1_epi8(cs)) | ...);
    if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  return i;  // the rest, fewer than 16 characters, one at a time
}
#endif

size_t findInScanSet(const char* s, size_t i, size_t end, int set) {
#if defined(__SSE2__)
  switch (set) {
    case kClass2: i = findAny<'(', ')', '/', ';', ',', ':', '?', '|', '&'>(s, i, end); break;
    case kClass3: i = findAny<'(', ')', '/', ';', ',', '?', ':'>(s, i, end); break;
    case kClass5: i = findAny<'(', ')', '/', ';', ',', '[', ']'>(s, i, end); break;
    case kNested: i = findAny<'(', ')', '/'>(s, i, end); break;
    default: break;
  }
#endif
  const bool* in = kScanTables.in[set];
  while (i < end && !in[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

// The first and the last sizeof(Word) bytes of n (which is at least that
// and at most twice it), both loaded before either is stored.
template <class Word>
inline void moveEnds(char* to, const char* from, size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes, the ranges possibly overlapping. The pieces of text the
// rewriter moves are mostly a few characters long: those are moved with a
// few loads, all made before any store, instead of a library call each.
inline void moveBytes(char* to, const char* from, size_t n) {
  if (n > 16) {
    std::memmove(to, from, n);
  } else if (n >= 8) {
    moveEnds<uint64_t>(to, from, n);
  } else if (n >= 4) {
    moveEnds<uint32_t>(to, from, n);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// The text being produced. Appending is most of the rewriter's work, so the
// buffer is managed by hand: std::string's own appends cost several times
// more per character, and putting a call's name in front of its left
// operand is one move here rather than a cut and a paste.
class outputText {
 public:
  explicit outputText(size_t expected) : buf_(expected, '\0') {}

  size_t size() const { return len_; }
  char operator[](size_t i) const { return buf_[i]; }
  // The text from `from` on; valid until the next change.
  std::string_view from(size_t from) const { return {buf_.data() + from, len_ - from}; }

  // Appended text must not lie in this buffer: it may move.
  void append(std::string_view s) {
    reserveMore(s.size());
    moveBytes(buf_.data() + len_, s.data(), s.size());  // nothing read when empty
    len_ += s.size();
  }
  void append(char c) {
    reserveMore(1);
    buf_[len_++] = c;
  }
  // Inserts `s` and then `c` at `at`, moving the text after it up.
  void insert(size_t at, std::string_view s, char c) {
    reserveMore(s.size() + 1);
    moveBytes(buf_.data() + at + s.size() + 1, buf_.data() + at, len_ - at);
    moveBytes(buf_.data() + at, s.data(), s.size());
    buf_[at + s.size()] = c;
    len_ += s.size() + 1;
  }
  void cut(size_t length) { len_ = length; }
  std::string take() {
    buf_.resize(len_);
    return std::move(buf_);
  }

 private:
  void reserveMore(size_t n) {
    if (buf_.size() - len_ < n) grow(n);
  }
  // Out of line, so that the appends around the check stay small enough to
  // be inlined.
  [[gnu::noinline]] void grow(size_t n) { buf_.resize(std::max(2 * buf_.size(), len_ + n)); }
  std::string buf_;
  size_t len_ = 0;
};

class rewriter {
 public:
  rewriter(std::string_view source, lineMap& lines, size_t longScan)
      : src_(source), lines_(lines), longScan_(longScan), out_(source.size() + source.size() / 2 + 16) {}

  std::string run() {
    frame top;
    top.end = src_.size();
    stack_.push_back(top);
    for (;;) {
      frame& f = stack_.back();
      if (f.pos < f.end) {
        step(f);
        continue;
      }
      if (!f.row) break;
      finishOperator(f);
      size_t resume = f.resume;
      lefts_.resize(f.leftAt);
      stack_.pop_back();
      stack_.back().pos = resume;
    }
    return out_.take();
  }

 private:
  std::string_view src_;
  lineMap& lines_;
  size_t longScan_;
  outputText out_;
  // Operands copied aside while the output they came from is rewritten.
  std::string scratch_;
  std::vector<frame> stack_;
  // The cut left operands of the open `[` frames, innermost last.
  std::string lefts_;
  // next_[set][i]: the first position at or after i holding a character of
  // that scan set, or the source length. Built on first use.
  std::vector<uint32_t> next_[kScanSets];

  size_t skipTo(int set, size_t i) {
    if (src_.size() >= UINT32_MAX) return i;  // too long to index; just step
    std::vector<uint32_t>& next = next_[set];
    if (next.empty()) {
      next.resize(src_.size() + 1);
      next[src_.size()] = static_cast<uint32_t>(src_.size());
      for (size_t k = src_.size(); k-- > 0;)
        next[k] = inScanSet(src_[k], set) ? static_cast<uint32_t>(k) : next[k + 1];
    }
    return next[i];
  }

  char at(const frame& f, size_t i) const { return i < f.end ? src_[i] : 0; }

  // Offset of the LF that ends a // comment starting at i, or `end`.
  size_t lineCommentEnd(size_t i, size_t end) const {
    for (i += 2; i < end; ++i)
      if (src_[i] == '\n') return i;
    return end;
  }
  // Offset just after the */ closing a comment starting at i, or `end`.
  size_t blockCommentEnd(size_t i, size_t end) const {
    for (i += 2; i + 1 < end; ++i)
      if (src_[i] == '*' && src_[i + 1] == '/') return i + 2;
    return end;
  }

  void step(frame& f) {
    size_t p = f.pos;
    {
      // The characters that are copied as they are, or as a space, and
      // parens, which only count: one run of them in one go.
      const char* const src = src_.data();
      const size_t end = f.end;
      size_t q = p;
      size_t copied = p;  // the run's text before this is in the output
      int depth = f.depth;
      for (; q < end; ++q) {
        const char d = src[q];
        const unsigned char mark = kRun.of[static_cast<unsigned char>(d)];
        if (mark == kRunCopy) [[likely]]
          continue;
        if (mark == kRunOpen) {
          ++depth;
        } else if (mark == kRunClose) {
          if (depth > 0) --depth;
        } else if (mark == kRunWhite) {
          out_.append(src_.substr(copied, q - copied));
          if (d == '\n') lines_.add(q + 1, out_.size());
          out_.append(' ');
          copied = q + 1;
        } else if (mark == kRunPair) {
          const char n = q + 1 < end ? src[q + 1] : 0;
          if (n != 0 && (n == kPairSeconds.of[static_cast<unsigned char>(d)][0] ||
                         n == kPairSeconds.of[static_cast<unsigned char>(d)][1]))
            break;
        } else if (mark == kRunSlash) {
          // Alone it divides; before '/', '*' or '=' it starts a comment or /=.
          const char n = q + 1 < end ? src[q + 1] : 0;
          if (n == '/' || n == '*' || n == '=') break;
        } else {
          break;
        }
      }
      if (q > p) {
        out_.append(src_.substr(copied, q - copied));
        f.depth = depth;
        f.pos = q;
        return;
      }
    }
    char c = src_[p];
    char next = at(f, p + 1);
    if (c == '/' && next == '/') {
      f.pos = lineCommentEnd(p, f.end);
      return;
    }
    if (c == '/' && next == '*') {
      // The comment leaves no trace in the output, but its lines still count.
      f.pos = blockCommentEnd(p, f.end);
      for (size_t i = p + 2; i < f.pos; ++i)
        if (src_[i] == '\n') lines_.add(i + 1, out_.size());
      return;
    }
    if (c == '$') {
      namedConstant(f);
      return;
    }
    if (c == ';') {
      out_.append(f.depth > 0 ? sequenceOrSpace(f, p + 1) : ';');
      f.pos = p + 1;
    } else if (const rewriteRow* row = findRow(c, next)) {
      // Every other character starts an operator (the run takes the rest).
      beginOperator(f, row);
    } else {
      out_.append(c);  // not reached: the source is cut at its first NUL
      f.pos = p + 1;
    }
  }

  // $pi, $e and $phi, in any case; the characters after them are not looked
  // at, so 2$pi is the single number 23.141592653589793.
  void namedConstant(frame& f) {
    size_t p = f.pos;
    char a = lower(at(f, p + 1)), b = lower(at(f, p + 2)), c = lower(at(f, p + 3));
    if (a == 'p' && b == 'i') {
      out_.append("3.141592653589793");
      f.pos = p + 3;
    } else if (a == 'e') {
      out_.append("2.71828183");
      f.pos = p + 2;
    } else if (a == 'p' && b == 'h' && c == 'i') {
      out_.append("1.61803399");
      f.pos = p + 4;
    } else {
      out_.append('$');
      f.pos = p + 1;
    }
  }

  // A `;` inside parentheses: the sequence operator when an operand follows,
  // a space otherwise, so that (x += 1;) and (a; -b) still parse.
  char sequenceOrSpace(const frame& f, size_t i) const {
    for (;;) {
      while (i < f.end && isWhite(src_[i])) ++i;
      if (at(f, i) == '/' && at(f, i + 1) == '/') {
        i = lineCommentEnd(i, f.end);
      } else if (at(f, i) == '/' && at(f, i + 1) == '*') {
        i = blockCommentEnd(i, f.end);
      } else {
        break;
      }
    }
    char c = at(f, i);
    return (isAlnum(c) || c == '(' || c == '_' || c == '!' || c == '$') ? '%' : ' ';
  }

  // Where the left operand begins in the output: scanning back from its end,
  // over balanced parentheses, up to a character its class stops at.
  size_t leftOperandStart(size_t floor, int leftClass) const {
    const unsigned char* marks = kLeftScan.of[leftClass];
    size_t i = out_.size();
    int nest = 0;
    for (; i > floor; --i) {
      const unsigned char mark = marks[static_cast<unsigned char>(out_[i - 1])];
      if (mark == kLeftStep) continue;
      if (mark == kLeftClose) {
        ++nest;
      } else if (mark == kLeftOpen) {
        if (nest == 0) break;
        --nest;
      } else if (nest == 0) {
        break;
      }
    }
    return i;
  }

  // The characters that matter to a right-operand scan in its current state.
  static int scanSetOf(int nest, int rightClass, bool begun) {
    if (nest > 0) return kNested;
    switch (rightClass) {
      case 0: return begun ? kClass0Begun : kBeforeBegun;
      case 2: return kClass2;
      case 5: return kClass5;
      default: return kClass3;
    }
  }

  // Where the right operand starting at q ends: the stopping character,
  // which is not part of it. Comments are stepped over.
  size_t rightOperandEnd(size_t q, size_t end, int rightClass) {
    int nest = 0, count = 0;
    bool begun = false;
    size_t i = q;
    // Where a short scan switches to the jump tables.
    const size_t shortEnd = longScan_ < end - q ? q + longScan_ + 1 : end;
    while (i < end) {
      const int set = scanSetOf(nest, rightClass, begun);
      if (i < shortEnd) {
        // Most operands are short; only a long scan pays for the jump tables.
        i = findInScanSet(src_.data(), i, shortEnd, set);
        if (i >= end) break;
        if (i == shortEnd) continue;
      } else {
        if (set != kClass0Begun) i = skipTo(set, i);
        if (i >= end) break;
      }
      char c = src_[i];
      char next = i + 1 < end ? src_[i + 1] : 0;
      if (c == '/' && next == '/') {
        i = lineCommentEnd(i, end);
        continue;
      }
      if (c == '/' && next == '*') {
        i = blockCommentEnd(i, end);
        continue;
      }
      if (c == '(') {
        ++nest;
        begun = true;
      } else if (c == ')') {
        if (nest == 0) return i;
        --nest;
      } else if (nest == 0) {
        if (c == ';' || c == ',') return i;
        switch (rightClass) {
          case 0:
            if (c == ':') return i;
            if (isAlnum(c) || c == '_')
              begun = true;
            else if (!isWhite(c) && c != '.' && begun)
              return i;
            break;
          case 2:
            if ((c == '|' && next == '|') || (c == '&' && next == '&') || inSet(c, ":?")) return i;
            break;
          case 3:
          case 4:
            if (c == '?') {
              ++count;
            } else if (c == ':') {
              --count;
              if (count < (rightClass == 3 ? 0 : -1)) return i;
            }
            break;
          case 5:
            if (c == '[') {
              ++count;
            } else if (c == ']') {
              if (--count < 0) return i;
            }
            break;
        }
      }
      ++i;
    }
    return end;
  }

  // Cuts the left operand, writes what precedes the right operand and opens
  // a frame for the right operand; finishOperator completes the call.
  void beginOperator(frame& f, const rewriteRow* row) {
    const bool memory = row->first == '[';
    size_t callStart = out_.size();
    const size_t leftAt = lefts_.size();
    if (row->leftClass != kNoLeft) {
      callStart = leftOperandStart(f.outBase, row->leftClass);
      if (memory) {
        // finishMemory decides what surrounds it once the index is known.
        lefts_.append(out_.from(callStart));
        out_.cut(callStart);
      }
    }
    size_t q = f.pos + (row->second ? 2 : 1);
    size_t stop = rightOperandEnd(q, f.end, row->rightClass);
    size_t resume = stop;
    if (memory && stop < f.end && src_[stop] == ']') ++resume;  // consumed

    if (!memory) {
      // The call goes in front of the left operand, which stays where it is.
      out_.insert(callStart, row->name, '(');
      if (row->leftClass != kNoLeft) out_.append(',');
    }
    frame inner;
    inner.pos = q;
    inner.end = stop;
    inner.outBase = out_.size();
    inner.row = row;
    inner.callStart = callStart;
    inner.leftAt = leftAt;
    inner.leftLength = lefts_.size() - leftAt;
    inner.resume = resume;
    stack_.push_back(inner);  // f is not used past this point
  }

  static std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
    return s;
  }

  void finishOperator(const frame& f) {
    if (f.row->first == '?') {
      finishConditional(f.outBase);
    } else if (f.row->first == '[') {
      finishMemory(f);
    }
    out_.append(')');
  }

  // The rewritten operand of `?` is "then : else": split it at the first `:`
  // outside parentheses that balances the `?`s before it.
  void finishConditional(size_t base) {
    scratch_.assign(out_.from(base));
    const std::string_view operand = scratch_;
    size_t split = std::string::npos;
    int nest = 0, count = 1;
    for (size_t i = 0; i < operand.size(); ++i) {
      char c = operand[i];
      if (c == '(') ++nest;
      else if (c == ')') --nest;
      else if (c == '?') ++count;
      else if (c == ':' && --count == 0 && nest == 0) {
        split = i;
        break;
      }
    }
    std::string_view thenPart = trimLeft(operand.substr(0, split));
    std::string_view elsePart =
        split == std::string::npos ? std::string_view() : trimLeft(operand.substr(split + 1));
    out_.cut(base);
    out_.append(thenPart.empty() ? std::string_view("0") : thenPart);
    out_.append(',');
    out_.append(elsePart.empty() ? std::string_view("0") : elsePart);
  }

  // x[i] reads slot x+i of the effect's memory; gmem[i] the shared memory.
  void finishMemory(const frame& f) {
    scratch_.assign(trimLeft(out_.from(f.outBase)));
    const std::string_view inner = scratch_;
    std::string_view left = trimLeft(std::string_view(lefts_).substr(f.leftAt, f.leftLength));
    out_.cut(f.callStart);
    bool shared = left.size() >= 4 && lower(left[0]) == 'g' && lower(left[1]) == 'm' &&
                  lower(left[2]) == 'e' && lower(left[3]) == 'm' &&
                  (left.size() == 4 || isWhite(left[4]));
    if (shared) {
      out_.append("_gmem(");
      out_.append(inner.empty() ? std::string_view("0") : inner);
    } else if (!inner.empty() && inner != "0") {
      out_.append("_mem((");
      out_.append(left);
      out_.append(")+(");
      out_.append(inner);
      out_.append(')');
    } else {
      out_.append("_mem(");
      out_.append(left);
    }
  }
};

}  // namespace

std::string rewriteSourceScanning(std::string_view source, lineMap& lines, size_t longScan) {
  size_t nul = source.find('\0');
  if (nul != std::string_view::npos) source = source.substr(0, nul);
  return rewriter(source, lines, longScan).run();
}

std::string rewriteSource(std::string_view source, lineMap& lines) {
  // Most operands are short; only a scan past this many characters pays for
  // building the jump tables.
  return rewriteSourceScanning(source, lines, 256);
}
