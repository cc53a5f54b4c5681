// fakegame DIR: writes a synthetic game directory for tests and demos.
#include <cstdio>

#include "fakegame/fakegame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fakegame DIR\n");
    return 2;
  }
  if (auto r = starmantle::fakegame::write(argv[1]); !r) {
    std::fprintf(stderr, "%s\n", r.error().text().c_str());
    return 1;
  }
  return 0;
}
