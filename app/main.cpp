#include <cstdio>

#include "app/render.h"
#include "app/version.h"

int main(int argc, char** argv) {
  // An offline render needs neither a sound device nor a terminal.
  if (wantsRender(argc, argv)) return renderMain(argc, argv);
  std::printf("Quarvelle %s\n", quarvelleVersion());
  return 0;
}
