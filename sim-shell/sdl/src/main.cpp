/*
 * Passes the command line to run_program and returns its result as the exit status.
 */
#include "program.h"

int main(int argc, char** argv) { return sim_shell::sdl::run_program(argc, argv); }
