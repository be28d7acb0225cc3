#pragma once

// The program `kelvari`: its command line, a hand-over to a running instance, or the
// window with its control socket. Returns the exit status.
namespace sim_shell::sdl {

int run_program(int argc, char** argv);

}  // namespace sim_shell::sdl
