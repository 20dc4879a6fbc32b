// A small x86-64 encoder: just the instruction forms the native back end
// emits (scalar double arithmetic, moves, compares, calls and jumps), each
// written straight into a byte vector. A general assembler library spends
// thousands of instructions per emitted instruction on operand objects and
// label bookkeeping; compiling an effect holds up the audio thread, so this
// one does the least that works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "vm/codeMemory.h"

namespace x64 {

enum gpr : uint8_t { rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15 };

// An xmm register by number, 0..15.
struct xmm {
  uint8_t id;
};

// [base + index * 2^scale + disp]; index -1 for none. rsp cannot be an index.
struct mem {
  gpr base;
  int32_t disp = 0;
  int8_t index = -1;
  uint8_t scale = 0;
};

// Condition codes, as the low nibble of Jcc and SETcc.
enum cond : uint8_t { below = 2, aboveEq = 3, equal = 4, notEqual = 5, belowEq = 6, above = 7,
                      less = 0xC, greaterEq = 0xD, lessEq = 0xE, greater = 0xF };

// Scalar double operations, by their second opcode byte after F2 0F.
enum sdOp : uint8_t { sqrtsd = 0x51, addsd = 0x58, mulsd = 0x59, subsd = 0x5C, minsd = 0x5D,
                      divsd = 0x5E, maxsd = 0x5F };
// Packed double operations used on scalars, after 66 0F.
enum pdOp : uint8_t { andpd = 0x54, xorpd = 0x57, ucomisd = 0x2E, movapd = 0x28 };

using label = int32_t;

class assembler {
 public:
  // The bytes go straight into a block of code memory (vm/codeMemory.h),
  // which takeBlock hands over to be made executable in place: a large
  // section's code is not copied once more.
  assembler();
  ~assembler();
  assembler(const assembler&) = delete;
  assembler& operator=(const assembler&) = delete;

  const uint8_t* code() const { return buf.bytes; }
  size_t size() const { return static_cast<size_t>(cur - buf.bytes); }
  void reserve(size_t n) {
    if (n + 16 > buf.capacity) grow(n + 16);
  }
  // The block holding the code, now the caller's; the assembler is left
  // empty.
  codeBlock takeBlock();

  // Room for about this many labels and jumps, so that neither list is
  // copied as it grows.
  void reserveJumps(size_t n) {
    labelAt.reserve(n);
    fixups.reserve(n);
  }

  label newLabel();
  void bind(label l);
  // Writes every jump's distance to its label; false when a label was
  // jumped to but never bound.
  bool resolve();

  // SSE
  void sd(sdOp op, xmm dst, xmm src) { sse(0xF2, op, dst.id, src.id); }
  void sd(sdOp op, xmm dst, const mem& src) { sse(0xF2, op, dst.id, src); }
  void pd(pdOp op, xmm dst, xmm src) { sse(0x66, op, dst.id, src.id); }
  void pd(pdOp op, xmm dst, const mem& src) { sse(0x66, op, dst.id, src); }
  void movsd(xmm dst, const mem& src) { sse(0xF2, 0x10, dst.id, src); }
  void movsd(const mem& dst, xmm src) { sse(0xF2, 0x11, src.id, dst); }
  // movsd from and to a cell at a displacement from r13, the back end's
  // most frequent instructions: the same bytes as the general form, written
  // without its case analysis.
  void movsdFromCell(xmm dst, int32_t disp) { sseCell(0x10, dst.id, disp); }
  void movsdToCell(int32_t disp, xmm src) { sseCell(0x11, src.id, disp); }
  void movapd(xmm dst, xmm src) {
    if (dst.id != src.id) pd(pdOp::movapd, dst, src);
  }
  // roundsd dst, src, mode (SSE4.1): 9 floors, 10 ceils, both without the
  // precision exception.
  void roundsd(xmm dst, xmm src, uint8_t mode);
  // AVX three-operand forms (VEX-128): dst = src1 op src2, so neither
  // operand has to be copied into the destination first. The lane above the
  // scalar comes from src1 and is never read.
  void vsd(sdOp op, xmm dst, xmm src1, xmm src2) { vex(3, op, dst.id, src1.id, src2.id); }
  void vsd(sdOp op, xmm dst, xmm src1, const mem& src2) { vex(3, op, dst.id, src1.id, src2); }
  void vpd(pdOp op, xmm dst, xmm src1, const mem& src2) { vex(1, op, dst.id, src1.id, src2); }
  void cvtsi2sd(xmm dst, gpr src32) { sse(0xF2, 0x2A, dst.id, src32); }
  void cvttsd2si(gpr dst32, xmm src) { sse(0xF2, 0x2C, dst32, src.id); }

  // Integer moves and arithmetic
  void movImm(gpr r, uint64_t value);
  void mov(gpr dst, const mem& src) { op(true, 0x8B, dst, src); }
  void mov(const mem& dst, gpr src) { op(true, 0x89, src, dst); }
  void mov(gpr dst, gpr src) { op(true, 0x89, src, dst); }
  void movImm32(const mem& dst, int32_t value);  // a sign-extended qword
  void lea(gpr dst, const mem& src) { op(true, 0x8D, dst, src); }
  void movsxd(gpr dst, gpr src32) { op(true, 0x63, dst, src32); }
  void movzxByte(gpr dst32, gpr src8);  // src8 one of al, cl, dl, bl
  void xor32(gpr dst, gpr src) { op(false, 0x31, src, dst); }
  void test(gpr a, gpr b) { op(true, 0x85, b, a); }
  void add(gpr dst, gpr src) { op(true, 0x01, src, dst); }
  void cmp32(gpr r, int32_t value) { group1(false, 7, r, value); }
  void cmp32(gpr r, const mem& m) { op(false, 0x3B, r, m); }  // cmp r32, dword [m]
  void and32(gpr r, int32_t value) { group1(false, 4, r, value); }
  void addImm(gpr r, int32_t value) { group1(true, 0, r, value); }
  void subImm(gpr r, int32_t value) { group1(true, 5, r, value); }
  void shr32(gpr r, uint8_t count);
  void shl(gpr r, uint8_t count);
  void sub(gpr dst, gpr src) { op(true, 0x29, src, dst); }
  void dec32(gpr r) { op(false, 0xFF, gpr(1), r); }
  void inc(const mem& m) { op(true, 0xFF, gpr(0), m); }
  void dec(const mem& m) { op(true, 0xFF, gpr(1), m); }
  void cmp(const mem& m, int32_t value);
  void testByte(const mem& m, uint8_t value);  // test byte [m], value
  void setcc(cond c, gpr r8);  // r8 one of al, cl, dl, bl

  // Control
  void push(gpr r);
  void pop(gpr r);
  void call(gpr r) { op(false, 0xFF, gpr(2), r); }
  void ret() {
    room();
    put(0xC3);
  }
  void jmp(label l);
  void jcc(cond c, label l);

 private:
  std::vector<int32_t> labelAt;  // byte offset of each label; -1 while unbound
  struct fixup {
    uint32_t at;  // where the 32-bit distance goes
    label to;
  };
  std::vector<fixup> fixups;
  // Bytes go into buf at `cur`; every instruction first makes room for the
  // longest one (15 bytes), so the byte writes need no checks. `limit` is
  // the first cursor without that room (cur < limit leaves 16 bytes), kept
  // as a pointer so the check is one compare per instruction.
  // Not zero-filled: every byte below `cur` has been written.
  codeBlock buf;
  uint8_t* cur = nullptr;
  uint8_t* limit = nullptr;

  void room() {
    if (cur >= limit) [[unlikely]]
      grow(buf.capacity * 2 + 64);
  }
  void grow(size_t bytes);
  void put(uint8_t b) { *cur++ = b; }
  void put32(uint32_t v);
  uint32_t offset() const { return static_cast<uint32_t>(cur - buf.bytes); }

  // The common forms write through a local cursor and store `cur` once: a
  // byte store through the buffer could alias `cur`, which would otherwise
  // be reloaded and stored around every byte.
  uint8_t* cursor() { return cur; }
  void advanceTo(uint8_t* p) { cur = p; }
  // REX is left out when it would say nothing: no 64-bit operand size and
  // no register above 7.
  static uint8_t* rex(uint8_t* p, bool w, int reg, int index, int base) {
    const int bits = (w ? 8 : 0) | (reg & 8 ? 4 : 0) | (index >= 0 && (index & 8) ? 2 : 0) | (base & 8 ? 1 : 0);
    if (bits) *p++ = static_cast<uint8_t>(0x40 | bits);
    return p;
  }
  // ModRM (and SIB and displacement) for a memory operand. A base of rbp or
  // r13 has no form without a displacement; a base of rsp or r12 needs a SIB.
  static uint8_t* modrm(uint8_t* p, int reg, const mem& m) {
    const int base = m.base & 7;
    const bool sib = m.index >= 0 || base == 4;
    const int mod = m.disp == 0 && base != 5 ? 0 : m.disp >= -128 && m.disp <= 127 ? 1 : 2;
    *p++ = static_cast<uint8_t>(mod << 6 | (reg & 7) << 3 | (sib ? 4 : base));
    if (sib) {
      const int index = m.index >= 0 ? m.index & 7 : 4;
      *p++ = static_cast<uint8_t>(m.scale << 6 | index << 3 | base);
    }
    if (mod == 1) *p++ = static_cast<uint8_t>(static_cast<int8_t>(m.disp));
    if (mod == 2) {
      std::memcpy(p, &m.disp, 4);
      p += 4;
    }
    return p;
  }
  static uint8_t* modrm(uint8_t* p, int reg, int rm) {
    *p++ = static_cast<uint8_t>(0xC0 | (reg & 7) << 3 | (rm & 7));
    return p;
  }
  void rex(bool w, int reg, int index, int base) { advanceTo(rex(cursor(), w, reg, index, base)); }
  void modrm(int reg, int rm) { advanceTo(modrm(cursor(), reg, rm)); }
  // The back end's most common operand, a cell at a displacement from
  // r13, is written without the general form's case analysis: REX.B is
  // always there, there is no SIB, and r13 always takes a displacement.
  static bool isCell(const mem& m) { return m.base == r13 && m.index < 0; }
  static uint8_t cellRex(bool w, int reg) { return static_cast<uint8_t>(0x41 | (w ? 8 : 0) | (reg & 8 ? 4 : 0)); }
  static uint8_t* cellModrm(uint8_t* p, int reg, int32_t disp) {
    if (disp >= -128 && disp <= 127) {
      *p++ = static_cast<uint8_t>(0x45 | (reg & 7) << 3);
      *p++ = static_cast<uint8_t>(static_cast<int8_t>(disp));
      return p;
    }
    *p++ = static_cast<uint8_t>(0x85 | (reg & 7) << 3);
    std::memcpy(p, &disp, 4);  // little-endian, as x86 is
    return p + 4;
  }
  // This and op with a memory operand are inline everywhere: the back
  // end's most frequent forms, whose calls cost about as much as their
  // encoding.
  [[gnu::always_inline]] void sse(uint8_t prefix, uint8_t opcode, int reg, const mem& m) {
    room();
    uint8_t* p = cursor();
    *p++ = prefix;
    if (isCell(m)) {
      *p++ = cellRex(false, reg);
      *p++ = 0x0F;
      *p++ = opcode;
      advanceTo(cellModrm(p, reg, m.disp));
      return;
    }
    p = rex(p, false, reg, m.index, m.base);
    *p++ = 0x0F;
    *p++ = opcode;
    advanceTo(modrm(p, reg, m));
  }
  // F2 REX 0F opcode, then the cell's ModRM and displacement.
  [[gnu::always_inline]] void sseCell(uint8_t opcode, int reg, int32_t disp) {
    room();
    const uint32_t head = 0xF2u | uint32_t{cellRex(false, reg)} << 8 | 0x0Fu << 16 | uint32_t{opcode} << 24;
    std::memcpy(cur, &head, 4);
    cur = cellModrm(cur + 4, reg, disp);
  }
  void sse(uint8_t prefix, uint8_t opcode, int reg, int rm) {
    room();
    uint8_t* p = cursor();
    *p++ = prefix;
    p = rex(p, false, reg, -1, rm);
    *p++ = 0x0F;
    *p++ = opcode;
    advanceTo(modrm(p, reg, rm));
  }
  // VEX prefix of a 0F-map instruction with W=0 and L=0; pp 1 stands for
  // 66, 3 for F2. The two-byte form serves when no index or base register
  // above 7 needs its extension bit.
  static uint8_t* vexPrefix(uint8_t* p, int pp, int reg, int src1, int index, int base) {
    const int notR = reg & 8 ? 0 : 0x80, notV = (~src1 & 15) << 3;
    const bool x = index >= 0 && (index & 8), b = base & 8;
    if (!x && !b) {
      *p++ = 0xC5;
      *p++ = static_cast<uint8_t>(notR | notV | pp);
      return p;
    }
    *p++ = 0xC4;
    *p++ = static_cast<uint8_t>(notR | (x ? 0 : 0x40) | (b ? 0 : 0x20) | 1);
    *p++ = static_cast<uint8_t>(notV | pp);
    return p;
  }
  void vex(int pp, uint8_t opcode, int reg, int src1, int rm) {
    room();
    uint8_t* p = vexPrefix(cursor(), pp, reg, src1, -1, rm);
    *p++ = opcode;
    advanceTo(modrm(p, reg, rm));
  }
  void vex(int pp, uint8_t opcode, int reg, int src1, const mem& m) {
    room();
    uint8_t* p = vexPrefix(cursor(), pp, reg, src1, m.index, m.base);
    *p++ = opcode;
    advanceTo(isCell(m) ? cellModrm(p, reg, m.disp) : modrm(p, reg, m));
  }
  [[gnu::always_inline]] void op(bool wide, uint8_t opcode, int reg, const mem& m) {
    room();
    if (isCell(m)) {
      uint8_t* p = cursor();
      *p++ = cellRex(wide, reg);
      *p++ = opcode;
      advanceTo(cellModrm(p, reg, m.disp));
      return;
    }
    uint8_t* p = rex(cursor(), wide, reg, m.index, m.base);
    *p++ = opcode;
    advanceTo(modrm(p, reg, m));
  }
  void op(bool wide, uint8_t opcode, int reg, gpr rm) {
    room();
    uint8_t* p = rex(cursor(), wide, reg, -1, rm);
    *p++ = opcode;
    advanceTo(modrm(p, reg, rm));
  }
  void group1(bool wide, int ext, gpr r, int32_t value);
};

}  // namespace x64
