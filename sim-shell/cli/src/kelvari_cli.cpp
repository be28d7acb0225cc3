/*
 * Passes the words after the program name to run_cli and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "sim_shell/cli/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return sim_shell::cli::run_cli(args, std::cin, std::cout, std::cerr);
}
