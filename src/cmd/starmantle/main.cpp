/*
 * Passes the arguments without the program name to Main and returns its result.
 */
#include <string>
#include <vector>

#include "cmd/starmantle/command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return starmantle::cmd::Main(args);
}
