#pragma once
// The program's version, shown in the banner and the usage text.
const char* quarvelleVersion();
