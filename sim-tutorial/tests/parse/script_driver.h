#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sim_tutorial/parse/script.h"

// Runs scripts from "Start" and writes their events as short texts, so tests compare
// whole event streams as tables.
namespace sim_tutorial::parse::testing {

// "start T", "end T", "line Speaker: text #tag", "options A | !B" (! marks an unavailable
// option), "command w1 w2 #tag", "complete", "error <message>".
std::string describe(const ScriptEvent& event);

// The events of one run. `choices` are the option indices selected in turn; the run
// stops at an options event with no choice left, after "complete", after an error, or
// after `max_events`. A compile or start failure is the single entry "error <message>".
std::vector<std::string> run_script(std::string_view script, const std::vector<std::size_t>& choices = {},
                                    std::size_t max_events = 200);

// Only the line and command events of a run.
std::vector<std::string> said(std::string_view script, const std::vector<std::size_t>& choices = {});

// The compile error of a script that must not compile ("" when it compiles).
std::string compile_error(std::string_view script);

// A script whose Start node says `body_lines` (each already indented as it should be).
std::string start_node(std::string_view body_lines);

}  // namespace sim_tutorial::parse::testing
