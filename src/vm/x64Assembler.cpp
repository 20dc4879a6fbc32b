/*
 * Encodes x86-64 instructions straight into a code block that grows by doubling. Each jump writes
 * a zero placeholder and records a fixup. Each label records its byte offset when bound. resolve
 * then patches every jump's 32-bit relative distance. takeBlock hands the bytes over and empties
 * the assembler, so the destructor frees only a block that was not taken.
 */
#include "vm/x64Assembler.h"

#include <cstring>
#include <new>
#include <utility>

namespace x64 {

assembler::assembler() = default;

assembler::~assembler() { codeBlockFree(buf); }

// With cur and limit both null, the next room() sees cur >= limit and grows a fresh block.
codeBlock assembler::takeBlock() {
  const codeBlock taken = buf;
  buf = {};
  cur = limit = nullptr;
  return taken;
}

label assembler::newLabel() {
  labelAt.push_back(-1);
  return static_cast<label>(labelAt.size() - 1);
}

// Binding a label twice keeps the later offset.
void assembler::bind(label l) { labelAt[static_cast<size_t>(l)] = static_cast<int32_t>(offset()); }

bool assembler::resolve() {
  for (const fixup& f : fixups) {
    const int32_t target = labelAt[static_cast<size_t>(f.to)];
    // An unbound label stops the patching and leaves the fixup list intact.
    if (target < 0) return false;
    // The distance counts from the end of the 4-byte field: a field at 100 with a target at 40
    // gives 40 - 104 = -64.
    const int32_t distance = target - static_cast<int32_t>(f.at + 4);
    std::memcpy(buf.bytes + f.at, &distance, 4);
  }
  fixups.clear();
  return true;
}

void assembler::grow(size_t bytes) {
  const size_t used = size();
  const codeBlock bigger = codeBlockTake(bytes);
  if (!bigger.bytes) throw std::bad_alloc();
  if (used) std::memcpy(bigger.bytes, buf.bytes, used);
  codeBlockFree(buf);
  buf = bigger;
  cur = buf.bytes + used;
  limit = buf.bytes + buf.capacity - 15;
}

void assembler::put32(uint32_t v) {
  std::memcpy(cur, &v, 4);  // little-endian, as x86 is
  cur += 4;
}

// ADD/OR/AND/SUB/CMP... with an immediate: the short form when it fits a byte.
void assembler::group1(bool wide, int ext, gpr r, int32_t value) {
  // For example, 100 takes 0x83 with one sign-extended byte, while 200 takes 0x81 with four bytes.
  const bool small = value >= -128 && value <= 127;
  op(wide, small ? 0x83 : 0x81, ext, r);
  if (small)
    put(static_cast<uint8_t>(static_cast<int8_t>(value)));
  else
    put32(static_cast<uint32_t>(value));
}

void assembler::roundsd(xmm dst, xmm src, uint8_t mode) {
  room();
  put(0x66);
  rex(false, dst.id, -1, src.id);
  put(0x0F);
  put(0x3A);
  put(0x0B);
  modrm(dst.id, src.id);
  put(mode);
}

void assembler::movImm(gpr r, uint64_t value) {
  room();
  // A 32-bit destination write zeroes the upper half, so values up to 0xFFFFFFFF need no REX.W or
  // 64-bit immediate. The wide form is 10 bytes.
  if (value <= 0xFFFFFFFFu) {  // the 32-bit form clears the upper half
    rex(false, 0, -1, r);
    put(static_cast<uint8_t>(0xB8 + (r & 7)));
    put32(static_cast<uint32_t>(value));
    return;
  }
  rex(true, 0, -1, r);
  put(static_cast<uint8_t>(0xB8 + (r & 7)));
  put32(static_cast<uint32_t>(value));
  put32(static_cast<uint32_t>(value >> 32));
}

void assembler::movImm32(const mem& dst, int32_t value) {
  // C7 /0 with REX.W sign-extends the immediate, so -1 stores all 64 bits set.
  op(true, 0xC7, 0, dst);
  put32(static_cast<uint32_t>(value));
}

void assembler::movzxByte(gpr dst32, gpr src8) {
  room();
  rex(false, dst32, -1, src8);
  put(0x0F);
  put(0xB6);
  modrm(dst32, src8);
}

void assembler::shr32(gpr r, uint8_t count) {
  // C1 with extension /5 is SHR; shl below uses /4.
  op(false, 0xC1, 5, r);
  put(count);
}

void assembler::shl(gpr r, uint8_t count) {
  op(true, 0xC1, 4, r);
  put(count);
}

void assembler::cmp(const mem& m, int32_t value) {
  const bool small = value >= -128 && value <= 127;
  op(true, small ? 0x83 : 0x81, 7, m);
  if (small)
    put(static_cast<uint8_t>(static_cast<int8_t>(value)));
  else
    put32(static_cast<uint32_t>(value));
}

void assembler::testByte(const mem& m, uint8_t value) {
  op(false, 0xF6, 0, m);
  put(value);
}

void assembler::setcc(cond c, gpr r8) {
  room();
  put(0x0F);
  // For example, equal (4) gives 0F 94, which is SETE.
  put(static_cast<uint8_t>(0x90 | c));
  modrm(0, r8);
}

void assembler::push(gpr r) {
  room();
  rex(false, 0, -1, r);
  // push defaults to 64 bits, so REX appears only to reach r8..r15.
  put(static_cast<uint8_t>(0x50 + (r & 7)));
}

void assembler::pop(gpr r) {
  room();
  rex(false, 0, -1, r);
  put(static_cast<uint8_t>(0x58 + (r & 7)));
}

void assembler::jmp(label l) {
  room();
  put(0xE9);
  // The fixup points at the placeholder, just after the E9 opcode byte.
  fixups.push_back({offset(), l});
  put32(0);
}

void assembler::jcc(cond c, label l) {
  room();
  put(0x0F);
  // For example, less (0xC) gives 0F 8C, which is JL.
  put(static_cast<uint8_t>(0x80 | c));
  fixups.push_back({offset(), l});
  put32(0);
}

}  // namespace x64
