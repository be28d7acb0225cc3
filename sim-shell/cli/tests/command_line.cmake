# Runs kelvari and kelvari-cli the way a shell does: kelvari's printing options and usage
# errors, which return before the window system starts (no display is set here), and
# kelvari-cli host without a running instance. Invoked by CTest with -DKELVARI=<program>
# -DKELVARI_CLI=<tool> -DLESSONS=<test lessons> -DWORK_DIR=<scratch dir>.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/runtime")

# expect_run(NAME STATUS STDOUT_REGEX STDERR_REGEX COMMAND...)
function(expect_run name status out_regex err_regex)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          "SIM_LOG_DIR=${WORK_DIR}/logs" "XDG_RUNTIME_DIR=${WORK_DIR}/runtime" ${ARGN}
    RESULT_VARIABLE actual OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT actual STREQUAL status OR NOT out MATCHES "${out_regex}" OR NOT err MATCHES "${err_regex}")
    message(SEND_ERROR "${name}: expected status ${status}, got ${actual}\nstdout: ${out}\nstderr: ${err}")
  else()
    message(STATUS "${name}: ok")
  endif()
endfunction()

expect_run(help 0 "^Usage: kelvari \\[FILE \\| --lesson DIR_OR_NAME\\]\n.*--list-lessons.*--version" "^$" ${KELVARI} --help)
expect_run(help-short 0 "^Usage: kelvari" "^$" ${KELVARI} -h)
expect_run(version 0 "^kelvari 0\\.1\\.0\n$" "^$" ${KELVARI} --version)
# Whatever the course holds: lines of a name and a title.
expect_run(list-lessons 0 "^([^ \n]+  +[^\n]+\n)*$" "^$" ${KELVARI} --list-lessons)
expect_run(unknown-option 2 "^$" "^kelvari: unknown option \"--frobnicate\"\nTry 'kelvari --help'" ${KELVARI} --frobnicate)
expect_run(second-board-file 2 "^$"
  "^kelvari: unexpected argument \"b.json\" \\(only one board file can be opened\\)\n" ${KELVARI} a.json b.json)
expect_run(board-file-and-lesson 2 "^$" "^kelvari: a board file, --lesson, --list-lessons and --version cannot be combined\n"
  ${KELVARI} --lesson wires board.json)
expect_run(lesson-missing-value 2 "^$" "^kelvari: --lesson needs a lesson directory or name\n" ${KELVARI} --lesson)
expect_run(combined 2 "^$" "cannot be combined" ${KELVARI} --version --list-lessons)
# An unreadable lesson fails before any window opens (there is no display to open one).
expect_run(lesson-unknown 1 "^$" "^kelvari: no such lesson: \"no-such-lesson\".*kelvari --list-lessons"
  ${KELVARI} --lesson no-such-lesson)
expect_run(lesson-broken 1 "^$" "^kelvari: ${LESSONS}/course/lesson.json: cannot read: No such file or directory\n$"
  ${KELVARI} --lesson ${LESSONS}/course)
# A lesson whose script does not compile is refused the same way, as a running window
# refuses it.
file(WRITE "${WORK_DIR}/uncompiled/lesson.json" "{\"title\": \"Broken\", \"start_running\": false}\n")
file(WRITE "${WORK_DIR}/uncompiled/lesson.txt" "title: Start\n---\n-> Go [b now\n===\n")
expect_run(lesson-uncompiled 1 "^$" "^kelvari: script parse failed: .*unclosed `\\[` in option text: `Go \\[b now`\n$"
  ${KELVARI} --lesson ${WORK_DIR}/uncompiled)
if(EXISTS "${WORK_DIR}/runtime/kelvari/control")
  message(SEND_ERROR "a kelvari that exited left its control socket behind")
endif()

expect_run(host-no-instance 1 "^$" "^kelvari-cli: no running Kelvari \\(nothing listens on ${WORK_DIR}/runtime/kelvari/control\\)\n$"
  ${KELVARI_CLI} host suspend)
expect_run(host-usage 2 "^$" "^kelvari-cli: unknown host command \"reboot\"\nUsage:" ${KELVARI_CLI} host reboot)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR ${KELVARI_CLI} host resume
  RESULT_VARIABLE actual ERROR_VARIABLE err)
if(NOT actual EQUAL 1 OR NOT err STREQUAL "kelvari-cli: no running Kelvari (XDG_RUNTIME_DIR is not set)\n")
  message(SEND_ERROR "host-no-runtime-dir: status ${actual}, stderr: ${err}")
else()
  message(STATUS "host-no-runtime-dir: ok")
endif()
