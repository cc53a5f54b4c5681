#include <cstdio>
#include <cstring>

#include "base/log.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strcmp(a, "-version") == 0) {
      std::printf("starmantle %s\n", STARMANTLE_VERSION);
      return 0;
    }
  }
  starmantle::log("the game itself is not built yet; try -version");
  return 1;
}
