// The encoder's bytes for the forms the native back end emits, against
// GNU as. The cases lean on the irregular corners of x86-64 encoding: r12
// and r13 as bases (SIB byte, forced displacement), registers 8-15 in every
// field (REX.R/X/B), the disp8/disp32 boundary, and immediates that do or
// do not fit a byte. Where as picks the short accumulator form (cmp eax,
// imm32 as 3D) the expected bytes are the equivalent general form the
// encoder uses.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "vm/x64Assembler.h"

namespace {

using namespace x64;

// One row of the table below: the GNU as spelling of the instruction, a call that emits it, and
// the bytes the encoder must produce for it.
struct encodingCase {
  // Used only as the failure message in the loop at the end of the test; it is never parsed or
  // assembled.
  const char* text;
  // Each case gets a new assembler from encode, so no case can see labels or bytes left over from
  // another.
  std::function<void(assembler&)> emit;
  // An empty vector means the call must emit nothing at all, as in the movapd of a register onto
  // itself.
  std::vector<uint8_t> bytes;
};

// Runs one emitter on a new assembler, resolves it, and returns a copy of everything written from
// code() for size() bytes.
std::vector<uint8_t> encode(const std::function<void(assembler&)>& emit) {
  assembler a;
  emit(a);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void. A failed resolve is reported, and the bytes are still compared.
  EXPECT_TRUE(a.resolve());
  // The bytes are copied into a vector before the local assembler goes out of scope, so the caller
  // never reads the assembler's storage.
  return std::vector<uint8_t>(a.code(), a.code() + a.size());
}

// Every case compares whole instructions byte for byte, prefixes and immediates included, rather
// than just the opcodes.
TEST(X64Assembler, EncodesLikeGnuAs) {
  // Several cases come in pairs that differ in one point. For example, [rbp-0x80] and [r13+0x40]
  // fit a one-byte displacement, while [r13+0x178] and [r13-0x8270] need four bytes. Likewise, cmp
  // eax, 1 takes the short-immediate form, while cmp eax, 0x100000 needs a full 32-bit immediate.
  const encodingCase cases[] = {
      {"movsd xmm0, [r13+0x40]", [](assembler& a) { a.movsd(xmm{0}, mem{r13, 0x40}); },
       {0xf2, 0x41, 0x0f, 0x10, 0x45, 0x40}},
      {"movsd xmm9, [r13-0x8270]", [](assembler& a) { a.movsd(xmm{9}, mem{r13, -0x8270}); },
       {0xf2, 0x45, 0x0f, 0x10, 0x8d, 0x90, 0x7d, 0xff, 0xff}},
      {"movsd [r12], xmm2", [](assembler& a) { a.movsd(mem{r12}, xmm{2}); }, {0xf2, 0x41, 0x0f, 0x11, 0x14, 0x24}},
      {"movsd [r12+r15], xmm3", [](assembler& a) { a.movsd(mem{r12, 0, r15, 0}, xmm{3}); },
       {0xf2, 0x43, 0x0f, 0x11, 0x1c, 0x3c}},
      {"movsd xmm15, [rcx+rdx*8+0x7f]", [](assembler& a) { a.movsd(xmm{15}, mem{rcx, 0x7f, rdx, 3}); },
       {0xf2, 0x44, 0x0f, 0x10, 0x7c, 0xd1, 0x7f}},
      {"movsd xmm1, [rbp-0x80]", [](assembler& a) { a.movsd(xmm{1}, mem{rbp, -0x80}); },
       {0xf2, 0x0f, 0x10, 0x4d, 0x80}},
      {"movsd xmm1, [r13]", [](assembler& a) { a.movsd(xmm{1}, mem{r13}); }, {0xf2, 0x41, 0x0f, 0x10, 0x4d, 0x00}},
      {"addsd xmm8, xmm13", [](assembler& a) { a.sd(addsd, xmm{8}, xmm{13}); }, {0xf2, 0x45, 0x0f, 0x58, 0xc5}},
      {"mulsd xmm0, [r11]", [](assembler& a) { a.sd(mulsd, xmm{0}, mem{r11}); }, {0xf2, 0x41, 0x0f, 0x59, 0x03}},
      {"minsd xmm1, xmm0", [](assembler& a) { a.sd(minsd, xmm{1}, xmm{0}); }, {0xf2, 0x0f, 0x5d, 0xc8}},
      {"andpd xmm12, [r13+0x10]", [](assembler& a) { a.pd(andpd, xmm{12}, mem{r13, 0x10}); },
       {0x66, 0x45, 0x0f, 0x54, 0x65, 0x10}},
      {"ucomisd xmm6, xmm0", [](assembler& a) { a.pd(ucomisd, xmm{6}, xmm{0}); }, {0x66, 0x0f, 0x2e, 0xf0}},
      {"movapd xmm3, xmm14", [](assembler& a) { a.movapd(xmm{3}, xmm{14}); }, {0x66, 0x41, 0x0f, 0x28, 0xde}},
      {"movapd xmm3, xmm3 (nothing)", [](assembler& a) { a.movapd(xmm{3}, xmm{3}); }, {}},
      {"roundsd xmm0, xmm9, 9", [](assembler& a) { a.roundsd(xmm{0}, xmm{9}, 9); },
       {0x66, 0x41, 0x0f, 0x3a, 0x0b, 0xc1, 0x09}},
      // VEX: the two-byte prefix unless an index or base above 7 needs C4.
      {"vaddsd xmm8, xmm5, xmm4", [](assembler& a) { a.vsd(addsd, xmm{8}, xmm{5}, xmm{4}); },
       {0xc5, 0x53, 0x58, 0xc4}},
      {"vmulsd xmm0, xmm9, xmm13", [](assembler& a) { a.vsd(mulsd, xmm{0}, xmm{9}, xmm{13}); },
       {0xc4, 0xc1, 0x33, 0x59, 0xc5}},
      {"vsubsd xmm3, xmm2, xmm1", [](assembler& a) { a.vsd(subsd, xmm{3}, xmm{2}, xmm{1}); }, {0xc5, 0xeb, 0x5c, 0xd9}},
      {"vmaxsd xmm4, xmm9, xmm8", [](assembler& a) { a.vsd(maxsd, xmm{4}, xmm{9}, xmm{8}); },
       {0xc4, 0xc1, 0x33, 0x5f, 0xe0}},
      {"vdivsd xmm12, xmm3, [r13-0x15490]", [](assembler& a) { a.vsd(divsd, xmm{12}, xmm{3}, mem{r13, -0x15490}); },
       {0xc4, 0x41, 0x63, 0x5e, 0xa5, 0x70, 0xab, 0xfe, 0xff}},
      {"vminsd xmm15, xmm15, [rcx+r10*8+0x7f]",
       [](assembler& a) { a.vsd(minsd, xmm{15}, xmm{15}, mem{rcx, 0x7f, r10, 3}); },
       {0xc4, 0x21, 0x03, 0x5d, 0x7c, 0xd1, 0x7f}},
      {"vsqrtsd xmm2, xmm2, xmm11", [](assembler& a) { a.vsd(sqrtsd, xmm{2}, xmm{2}, xmm{11}); },
       {0xc4, 0xc1, 0x6b, 0x51, 0xd3}},
      {"vandpd xmm8, xmm2, [r13+0x10]", [](assembler& a) { a.vpd(andpd, xmm{8}, xmm{2}, mem{r13, 0x10}); },
       {0xc4, 0x41, 0x69, 0x54, 0x45, 0x10}},
      {"vxorpd xmm1, xmm14, [rax]", [](assembler& a) { a.vpd(xorpd, xmm{1}, xmm{14}, mem{rax}); },
       {0xc5, 0x89, 0x57, 0x08}},
      {"vaddsd xmm7, xmm3, [rbp-0x80]", [](assembler& a) { a.vsd(addsd, xmm{7}, xmm{3}, mem{rbp, -0x80}); },
       {0xc5, 0xe3, 0x58, 0x7d, 0x80}},
      {"shl rdx, 17", [](assembler& a) { a.shl(rdx, 17); }, {0x48, 0xc1, 0xe2, 0x11}},
      {"shl r10, 3", [](assembler& a) { a.shl(r10, 3); }, {0x49, 0xc1, 0xe2, 0x03}},
      {"sub rcx, rdx", [](assembler& a) { a.sub(rcx, rdx); }, {0x48, 0x29, 0xd1}},
      {"sub r9, r11", [](assembler& a) { a.sub(r9, r11); }, {0x4d, 0x29, 0xd9}},
      {"cvtsi2sd xmm0, eax", [](assembler& a) { a.cvtsi2sd(xmm{0}, rax); }, {0xf2, 0x0f, 0x2a, 0xc0}},
      {"cvttsd2si eax, xmm0", [](assembler& a) { a.cvttsd2si(rax, xmm{0}); }, {0xf2, 0x0f, 0x2c, 0xc0}},
      {"movabs rax, 0x123456789abc", [](assembler& a) { a.movImm(rax, 0x123456789abcull); },
       {0x48, 0xb8, 0xbc, 0x9a, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00}},
      {"mov r13d, 0x12345678", [](assembler& a) { a.movImm(r13, 0x12345678); }, {0x41, 0xbd, 0x78, 0x56, 0x34, 0x12}},
      {"mov rcx, [rcx+rdx*8]", [](assembler& a) { a.mov(rcx, mem{rcx, 0, rdx, 3}); }, {0x48, 0x8b, 0x0c, 0xd1}},
      {"mov [r13+0x178], rax", [](assembler& a) { a.mov(mem{r13, 0x178}, rax); },
       {0x49, 0x89, 0x85, 0x78, 0x01, 0x00, 0x00}},
      {"lea rsi, [r13+0x128]", [](assembler& a) { a.lea(rsi, mem{r13, 0x128}); },
       {0x49, 0x8d, 0xb5, 0x28, 0x01, 0x00, 0x00}},
      {"lea rax, [rcx+rax*8]", [](assembler& a) { a.lea(rax, mem{rcx, 0, rax, 3}); }, {0x48, 0x8d, 0x04, 0xc1}},
      {"movsxd rax, eax", [](assembler& a) { a.movsxd(rax, rax); }, {0x48, 0x63, 0xc0}},
      {"cmp eax, 0x100000", [](assembler& a) { a.cmp32(rax, 0x100000); }, {0x81, 0xf8, 0x00, 0x00, 0x10, 0x00}},
      {"cmp eax, 1", [](assembler& a) { a.cmp32(rax, 1); }, {0x83, 0xf8, 0x01}},
      {"cmp edx, [r13+0x178]", [](assembler& a) { a.cmp32(rdx, mem{r13, 0x178}); },
       {0x41, 0x3b, 0x95, 0x78, 0x01, 0x00, 0x00}},
      {"cmp edx, [r13+0x40]", [](assembler& a) { a.cmp32(rdx, mem{r13, 0x40}); }, {0x41, 0x3b, 0x55, 0x40}},
      {"and eax, 0x3fff", [](assembler& a) { a.and32(rax, 0x3fff); }, {0x81, 0xe0, 0xff, 0x3f, 0x00, 0x00}},
      {"shr edx, 14", [](assembler& a) { a.shr32(rdx, 14); }, {0xc1, 0xea, 0x0e}},
      {"sub rsp, 8", [](assembler& a) { a.subImm(rsp, 8); }, {0x48, 0x83, 0xec, 0x08}},
      {"dec r14d", [](assembler& a) { a.dec32(r14); }, {0x41, 0xff, 0xce}},
      {"inc qword [r13+0x200]", [](assembler& a) { a.inc(mem{r13, 0x200}); },
       {0x49, 0xff, 0x85, 0x00, 0x02, 0x00, 0x00}},
      {"cmp qword [r13+0x200], 0x100000", [](assembler& a) { a.cmp(mem{r13, 0x200}, 0x100000); },
       {0x49, 0x81, 0xbd, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}},
      {"mov qword [rax], 0", [](assembler& a) { a.movImm32(mem{rax}, 0); },
       {0x48, 0xc7, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"test byte [r13+0x40], 3", [](assembler& a) { a.testByte(mem{r13, 0x40}, 3); }, {0x41, 0xf6, 0x45, 0x40, 0x03}},
      {"test byte [r13-0x8270], 3", [](assembler& a) { a.testByte(mem{r13, -0x8270}, 3); },
       {0x41, 0xf6, 0x85, 0x90, 0x7d, 0xff, 0xff, 0x03}},
      {"test byte [rax], 3", [](assembler& a) { a.testByte(mem{rax}, 3); }, {0xf6, 0x00, 0x03}},
      {"sete al", [](assembler& a) { a.setcc(equal, rax); }, {0x0f, 0x94, 0xc0}},
      {"movzx eax, al", [](assembler& a) { a.movzxByte(rax, rax); }, {0x0f, 0xb6, 0xc0}},
      {"test r12, r12", [](assembler& a) { a.test(r12, r12); }, {0x4d, 0x85, 0xe4}},
      {"add r12, rbp", [](assembler& a) { a.add(r12, rbp); }, {0x49, 0x01, 0xec}},
      {"xor r8d, r8d", [](assembler& a) { a.xor32(r8, r8); }, {0x45, 0x31, 0xc0}},
      {"push r15", [](assembler& a) { a.push(r15); }, {0x41, 0x57}},
      {"pop rbx", [](assembler& a) { a.pop(rbx); }, {0x5b}},
      {"call rax", [](assembler& a) { a.call(rax); }, {0xff, 0xd0}},
      {"call r11", [](assembler& a) { a.call(r11); }, {0x41, 0xff, 0xd3}},
  };
  // One EXPECT per case, so a single run reports every mismatching encoding. The case's text is
  // attached to name which one failed.
  for (const encodingCase& c : cases) EXPECT_EQ(encode(c.emit), c.bytes) << c.text;
}

// Jumps carry 32-bit distances from the end of the jump, backwards and
// forwards; a label jumped to but never bound is an error, not a jump to
// nowhere.
TEST(X64Assembler, JumpsReachTheirLabels) {
  // A single assembler holds both the backward jump and the forward jump, so resolve has to patch
  // both kinds in one pass.
  assembler a;
  // Both labels exist before any jump refers to them. ahead is used by jcc before it is bound,
  // which makes it a forward reference.
  const label back = a.newLabel(), ahead = a.newLabel();
  // back is bound at offset 0, before any byte is emitted.
  a.bind(back);
  a.ret();                 // 0: c3
  // Six bytes, at offsets 1 to 6, ending at 7. The distance to offset 12 is 12 - 7 = 5, which
  // gives 05 00 00 00 in little-endian order.
  a.jcc(notEqual, ahead);  // 1: 0f 85 rel32 -> 12
  // Five bytes, at offsets 7 to 11, ending at 12. The distance back to offset 0 is 0 - 12 = -12,
  // which gives f4 ff ff ff.
  a.jmp(back);             // 7: e9 rel32 -> 0
  // Binding at 12, the end of the code, shows that a label may point just past the last
  // instruction.
  a.bind(ahead);           // 12
  // ASSERT here, because comparing bytes whose distances were never patched would say nothing.
  ASSERT_TRUE(a.resolve());
  // Twelve bytes: ret, then jne with rel32 5, then jmp with rel32 -12.
  const std::vector<uint8_t> expected = {0xc3, 0x0f, 0x85, 0x05, 0x00, 0x00, 0x00, 0xe9, 0xf4, 0xff, 0xff, 0xff};
  EXPECT_EQ(std::vector<uint8_t>(a.code(), a.code() + a.size()), expected);

  // A second assembler, so the unbound label cannot be confused with the labels bound above.
  assembler dangling;
  // The label is created inside the call and never bound anywhere.
  dangling.jmp(dangling.newLabel());
  // resolve must report false instead of emitting a jump with an unpatched distance.
  EXPECT_FALSE(dangling.resolve());
}

}  // namespace
