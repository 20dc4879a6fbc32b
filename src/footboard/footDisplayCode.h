// The footboard display shows one character as a pattern of segments, one
// byte per character.
#pragma once

// The segment byte for ch: letters in either case, digits, "-", "_" and
// "/"; any other character is blank (0).
unsigned char footDisplayCode(int ch);
