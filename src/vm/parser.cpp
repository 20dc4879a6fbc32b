// The parser of rewritten statements: a shift-reduce parser over an explicit
// stack, for this grammar and precedence (loosest first):
//
//   statement : expression
//   expression: expression ('|' | '&' | '+' | '-' | '*' | '/' | '%') expression
//             | '-' expression | '+' expression | primary | call
//   primary   : NUMBER | VARIABLE | '(' expression ')'
//   call      : FUNC1 '(' e ')' | FUNC2 '(' e ',' e ')' | FUNC3 '(' e ',' e ',' e ')'
//
//   |   &   + -   * / %   unary - +        (binary operators group left)
//
// It keeps exactly the stack an LALR(1) parser for the grammar would keep,
// one entry per grammar symbol, and reduces at the same moments, so it
// rejects a statement at the same token and overflows its 4,999-entry stack
// at the same token. No recursion: nesting depth is bounded by the stack.
// Reductions append nodes to the statement's intermediate form (vm/ir.h).
#include "vm/parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vm/lexer.h"
#include "vm/nameCache.h"
#include "vm/vmContext.h"

namespace {

enum class entryKind : unsigned char {
  expr,     // a reduced expression; node
  binary,   // a binary operator; op
  unary,    // unary - or +; op
  open,     // '('
  comma,    // ','
  func,     // a function name; row, params
};

// Eight bytes, so that a shift is one store. No field is of a character
// type: stores through those may alias anything, and the compiler would
// reload the parser's state after every shift.
struct entry {
  entryKind kind;
  irOp op = irOp::constant;  // binary: its node operation; unary: negate, or constant for +
  int16_t params = 0;        // func: parameter count, 1..3; binary: its rank
  int32_t value = -1;        // expr: its node; func: its function-table row
};

// The parser's stack of grammar symbols. Its storage is kept per thread
// from one statement to the next: a section has thousands of statements, and
// allocating a stack for each cost more than shifting their tokens. Below
// the bottom lies an entry that is neither an expression nor a function
// name, so looking at the top of an empty stack needs no test for empty.
class parseStack {
 public:
  parseStack() : store_(storage()), data_(store_.data() + 1), capacity_(usable(store_.size())) {}
  ~parseStack() {
    // A rare, deeply nested statement does not pin its big stack.
    if (store_.size() > kKeptEntries + 1) {
      store_.resize(kKeptEntries + 1);
      store_.shrink_to_fit();
    }
  }
  parseStack(const parseStack&) = delete;
  parseStack& operator=(const parseStack&) = delete;

  size_t size() const { return size_; }
  const entry& operator[](size_t i) const { return data_[i]; }
  // Below the bottom when empty: never an expression or a function name.
  const entry& top() const { return data_[static_cast<ptrdiff_t>(size_) - 1]; }
  // False, pushing nothing, at the parser's limit.
  bool push(const entry& e) {
    if (size_ == capacity_ && !grow()) return false;
    data_[size_++] = e;
    return true;
  }
  // Replaces the symbols from `from` to the top by one expression.
  void reduceTo(size_t from, int node) {
    data_[from] = {entryKind::expr, irOp::constant, 0, node};
    size_ = from + 1;
  }

 private:
  static constexpr size_t kKeptEntries = 256;
  static std::vector<entry>& storage() {
    thread_local std::vector<entry> kept(kKeptEntries + 1, entry{entryKind::open});
    return kept;
  }
  // The entries a store holds for symbols, at most as many as the parser
  // may shift: the state stack holds one entry below the symbols, so it
  // would exceed its limit when the symbols reach the limit. Reaching that
  // is then only a matter of finding the stack full.
  static size_t usable(size_t storeSize) {
    return std::min(storeSize - 1, static_cast<size_t>(kParserStackLimit) - 1);
  }
  bool grow() {
    if (size_ + 1 >= static_cast<size_t>(kParserStackLimit)) return false;
    store_.resize(2 * store_.size(), entry{entryKind::open});
    data_ = store_.data() + 1;
    capacity_ = usable(store_.size());
    return true;
  }
  std::vector<entry>& store_;
  entry* data_;  // store_'s, cached: the stack is touched for every token
  size_t capacity_;
  size_t size_ = 0;
};

constexpr int precedence(char op) {
  switch (op) {
    case '|': return 1;
    case '&': return 2;
    case '+':
    case '-': return 3;
    default: return 4;  // * / %
  }
}

constexpr irOp binaryOp(char op) {
  switch (op) {
    case '*': return irOp::multiply;
    case '/': return irOp::divide;
    case '+': return irOp::add;
    case '-': return irOp::subtract;
    case '&': return irOp::bitAnd;
    case '|': return irOp::bitOr;
    default: return irOp::sequence;  // '%': a `;` inside parentheses
  }
}

// The binary operators by character: rank (0 for none) and node operation.
struct binaryOperators {
  int8_t rank[256] = {};
  irOp op[256] = {};

  constexpr binaryOperators() {
    for (char c : {'|', '&', '+', '-', '*', '/', '%'}) {
      rank[static_cast<unsigned char>(c)] = static_cast<int8_t>(precedence(c));
      op[static_cast<unsigned char>(c)] = binaryOp(c);
    }
  }
};
constexpr binaryOperators kBinary;

// The first position at or after pos that is not blank, or size.
[[gnu::always_inline]] inline size_t skipBlanks(const char* s, size_t pos, size_t size) {
  while (pos < size && lexerChars::hasClass(s[pos], lexerChars::kBlank)) ++pos;
  return pos;
}

// The parser proper. Its two states, expecting an operand and following
// one, are two places in the code rather than a test of the stack's top,
// and it reads the common tokens (operators, parentheses, names the cache
// answers) straight from the text. Every token is still consumed, counted
// and acted on exactly as the lexer would deliver it: where the text holds
// something else, the lexer delivers the token.
class parser {
 public:
  parser(vmContext* vm, std::string_view text, irStatement& out)
      : vm_(vm), out_(out), s_(text.data()), size_(text.size()) {
    out_.clear();
  }

  bool run() {
    using namespace lexerChars;
    const nameCache& cache = vm_->names;
    // Locals, not members, so that they stay in registers.
    const char* const s = s_;
    const size_t size = size_;
    size_t pos = 0;
    int column = vm_->columnCount;
  operand:
    // Expecting an operand: a number, a name, '(' or a unary sign.
    pos = skipBlanks(s, pos, size);
    if (pos >= size) return fail(column);
    {
      const char c = s[pos];
      if (hasClass(c, kAlpha | kUnderscore)) {
        size_t n = 0;
        tokenKind kind;
        int index, params;
        if (const token* known = cache.knownName(s + pos, size - pos, &n)) {
          kind = known->kind;
          index = known->index;
          params = known->params;
        } else {
          const token t = lex(pos);
          kind = t.kind;
          index = t.index;
          params = t.params;
          n = t.length;
        }
        pos += n;
        column += static_cast<int>(n);
        if (kind != tokenKind::func) {
          const irOp op = kind == tokenKind::reg ? irOp::reg : irOp::variable;
          if (!shiftExpr(leaf(op, index, 0))) return fail(column);
          goto following;
        }
        if (!shift({entryKind::func, irOp::call, static_cast<int16_t>(params), index})) return fail(column);
        // A function name must be followed by '('.
        pos = skipBlanks(s, pos, size);
        if (pos < size && s[pos] == '(') {
          ++pos;
          ++column;
          if (!shift({entryKind::open})) return fail(column);
          goto operand;
        }
        return fail(column + static_cast<int>(lex(pos).length));
      }
      if (c == '(' || c == '-' || c == '+') {
        ++pos;
        ++column;
        const entry e = c == '(' ? entry{entryKind::open}
                                 : entry{entryKind::unary, c == '-' ? irOp::negate : irOp::constant};
        if (!shift(e)) return fail(column);
        goto operand;
      }
      // A number; or any other character, which the lexer delivers as an
      // operator (refused here) or as an empty number.
      const token t = hasClass(c, kDigit) || c == '.' ? lexNumber(std::string_view(s + pos, size - pos)) : lex(pos);
      pos += t.length;
      column += static_cast<int>(t.length);
      if (t.kind != tokenKind::number || !shiftExpr(leaf(irOp::constant, 0, t.value))) return fail(column);
    }
  following:
    // After an operand: a binary operator, or ')' ',' or the end, which close
    // whatever is open; another operand cannot follow.
    pos = skipBlanks(s, pos, size);
    if (pos >= size) {
      reduceOperators(0);
      if (stack_.size() != 1) return fail(column);
      vm_->columnCount = column;
      return true;
    }
    {
      const char c = s[pos];
      if (const int rank = kBinary.rank[static_cast<unsigned char>(c)]) {
        ++pos;
        ++column;
        reduceOperators(rank);
        if (!shift({entryKind::binary, kBinary.op[static_cast<unsigned char>(c)], static_cast<int16_t>(rank)}))
          return fail(column);
        goto operand;
      }
      if (c == ')' || c == ',') {
        ++pos;
        ++column;
        if (!closing(c == ',')) return fail(column);
        if (c == ',') goto operand;
        goto following;
      }
      // A name, a number, '(' or an unknown character: the lexer consumes
      // it (a name becomes a variable) before the statement is refused.
      return fail(column + static_cast<int>(lex(pos).length));
    }
  }

 private:
  vmContext* vm_;
  irStatement& out_;
  const char* s_;
  size_t size_;
  parseStack stack_;

  // The column count is kept in run() and stored back at the end.
  bool fail(int column) {
    vm_->columnCount = column;
    vm_->errorColumn = column;
    return false;
  }

  // The token at `pos` (not after blanks) as the lexer delivers it; the
  // caller counts its length.
  [[gnu::noinline]] token lex(size_t pos) {
    lexer lx;
    lx.text = std::string_view(s_, size_);
    lx.pos = pos;
    return nextToken(vm_, lx);
  }

  [[gnu::always_inline]] bool shift(const entry& e) { return stack_.push(e); }
  [[gnu::always_inline]] bool shiftExpr(int node) { return stack_.push({entryKind::expr, irOp::constant, 0, node}); }

  // Nodes are built in place in the statement's list, which the caller
  // reuses, so adding one never allocates once the list has grown. All of
  // it inline, growth aside: a node is made for most tokens, and an append
  // left out of line (as the library's insert is) cost as much as the
  // making.
  [[gnu::always_inline]] irNode& newNode() {
    std::vector<irNode>& nodes = out_.nodes;
    if (nodes.size() == nodes.capacity()) [[unlikely]]
      growNodes();
    nodes.push_back(irNode{});
    return nodes.back();
  }
  [[gnu::noinline]] void growNodes() { out_.nodes.reserve(2 * out_.nodes.capacity() + 64); }
  [[gnu::always_inline]] int leaf(irOp op, int index, double value) {
    const int at = static_cast<int>(out_.nodes.size());
    irNode& n = newNode();
    n.op = op;
    n.index = index;
    n.value = value;
    n.first = at;
    return at;
  }

  // An operation over operand nodes already in the list; its subtree starts
  // where its first operand's does.
  [[gnu::always_inline]] irNode& operation(irOp op, int argCount) {
    ++out_.operationCount;
    irNode& n = newNode();
    n.op = op;
    n.argCount = static_cast<uint16_t>(argCount);
    return n;
  }
  [[gnu::always_inline]] int finish(irNode& n) {
    n.first = out_.nodes[n.args[0]].first;
    return static_cast<int>(out_.nodes.size()) - 1;
  }

  // ')' or ',' after an operand, once the operators before it are reduced:
  // closes a parenthesised group, or takes the argument of a call.
  bool closing(bool comma) {
    reduceOperators(0);
    size_t n = stack_.size();  // the top is the expression
    if (n == 1) return false;
    const entry& opener = stack_[n - 2];
    if (opener.kind == entryKind::open && (n < 3 || stack_[n - 3].kind != entryKind::func)) {
      // A parenthesised group: the inner expression stands for it.
      if (comma || !shift({entryKind::open})) return false;
      stack_.reduceTo(n - 2, stack_[n - 1].value);
      return true;
    }
    // Inside a call: count the arguments so far back to the function name.
    size_t args = 1, i = n - 2;
    while (stack_[i].kind == entryKind::comma) {
      ++args;
      i -= 2;
    }
    const entry fn = stack_[i - 1];  // a copy: shifting below may move the stack; stack_[i] is the (
    if (comma) return static_cast<int>(args) < fn.params && shift({entryKind::comma});
    if (static_cast<int>(args) != fn.params || !shift({entryKind::open})) return false;
    irNode& call = operation(irOp::call, static_cast<int>(args));
    call.row = fn.value;
    call.deferred = irDeferredMask(fn.value);
    for (size_t a = 0; a < args; ++a) call.args[a] = stack_[i + 1 + 2 * a].value;
    stack_.reduceTo(i - 1, finish(call));
    return true;
  }

  // Reduces the operators below the top expression that bind at least as
  // tightly as an incoming operator of rank `rank` (0: reduce them all).
  // Unary signs bind tightest of all; a binary entry holds its rank.
  [[gnu::always_inline]] void reduceOperators(int rank) {
    for (;;) {
      size_t n = stack_.size();
      if (n < 2) return;
      const entry& op = stack_[n - 2];
      if (op.kind == entryKind::unary) {
        int node = stack_[n - 1].value;
        if (op.op == irOp::negate) {
          irNode& neg = operation(irOp::negate, 1);
          neg.args[0] = node;
          node = finish(neg);
        }
        stack_.reduceTo(n - 2, node);
      } else if (op.kind == entryKind::binary && op.params >= rank) {
        irNode& bin = operation(op.op, 2);
        bin.args[0] = stack_[n - 3].value;
        bin.args[1] = stack_[n - 1].value;
        stack_.reduceTo(n - 3, finish(bin));
      } else {
        return;
      }
    }
  }
};

}  // namespace

bool parseStatement(vmContext* vm, std::string_view statement, irStatement& out) {
  vm->errorColumn = 0;
  parser p(vm, statement, out);
  if (!p.run()) return false;
  vm->operationCount = out.operationCount;
  return true;
}
