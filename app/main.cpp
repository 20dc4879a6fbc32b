#include <cstdio>

#include "app/version.h"

int main() {
  std::printf("Quarvelle %s\n", quarvelleVersion());
  return 0;
}
