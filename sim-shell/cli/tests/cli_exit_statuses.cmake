# Runs the kelvari-cli executable the way a shell does and checks exit statuses and
# streams. Invoked by CTest with -DKELVARI_CLI=<executable> -DWORK_DIR=<scratch dir>.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/edits.json"
  "[{\"op\": \"paint_metal\", \"steps\": [{\"x\": 0, \"y\": 5, \"connections\": [\"east\"]}, {\"x\": 1, \"y\": 5, \"connections\": [\"west\"]}]}]")
file(WRITE "${WORK_DIR}/refused.json" "[{\"op\": \"place_via\", \"x\": 40, \"y\": 40}]")
file(WRITE "${WORK_DIR}/malformed.json" "[{\"op\": \"place_via\", \"x\": 40}]")

# expect_run(NAME STATUS STDOUT_REGEX STDERR_REGEX [INPUT file] ARGS...)
function(expect_run name status out_regex err_regex)
  cmake_parse_arguments(RUN "" "INPUT" "ARGS" ${ARGN})
  set(input_args)
  if(RUN_INPUT)
    set(input_args INPUT_FILE "${RUN_INPUT}")
  endif()
  execute_process(COMMAND "${KELVARI_CLI}" ${RUN_ARGS} ${input_args}
    RESULT_VARIABLE actual OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok TRUE)
  if(NOT actual STREQUAL status)
    set(ok FALSE)
  elseif(NOT out MATCHES "${out_regex}")
    set(ok FALSE)
  elseif(NOT err MATCHES "${err_regex}")
    set(ok FALSE)
  endif()
  if(NOT ok)
    message(SEND_ERROR "${name}: expected status ${status}, got ${actual}\nstdout: ${out}\nstderr: ${err}")
  else()
    message(STATUS "${name}: ok")
  endif()
endfunction()

# A board file made by the tool itself, for the commands that read one.
execute_process(COMMAND "${KELVARI_CLI}" default-board OUTPUT_FILE "${WORK_DIR}/board.json" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "default-board failed with status ${status}")
endif()

expect_run(help 0 "^kelvari-cli: read, check, edit" "^$" ARGS --help)
expect_run(no-arguments 2 "^$" "^kelvari-cli: missing command\nUsage:")
expect_run(unknown-command 2 "^$" "unknown command" ARGS frobnicate)
expect_run(invalid-board 1 "^$" "^failed to parse board json: "
  INPUT "${WORK_DIR}/edits.json" ARGS normalize -)
expect_run(default-board 0 "^{\n  \"version\": 1,\n  \"cells\": \\[\n.*\n}\n$" "^$" ARGS default-board)
expect_run(normalize-stdin 0 "^{\n  \"version\": 1,.*\n}\n$" "^$"
  INPUT "${WORK_DIR}/board.json" ARGS normalize -)
expect_run(normalize-missing 2 "^$" "^cannot read ${WORK_DIR}/none.json: No such file or directory\n$"
  ARGS normalize "${WORK_DIR}/none.json")
expect_run(apply 0 "\"y\": 5,\n      \"metal\"" "^$"
  INPUT "${WORK_DIR}/board.json" ARGS apply - "${WORK_DIR}/edits.json")
expect_run(apply-refused 1 "^$" "^InvalidVia { cell: Cell { x: 40, y: 40 } }\n$"
  ARGS apply "${WORK_DIR}/board.json" "${WORK_DIR}/refused.json")
expect_run(apply-malformed 2 "^$" "^invalid edit objects: edits\\[0\\]: missing key \"y\"\n$"
  ARGS apply "${WORK_DIR}/board.json" "${WORK_DIR}/malformed.json")
expect_run(generate 0 "\"kind\": \"power_high\"" "^$" ARGS generate --cells 100 --oscillators)
expect_run(simulate 0 "^tick 0  -2,0=1 3,0=1 OUT=1 A=0 B=0\ntick 1  -2,0=1 3,0=1 OUT=1 A=1 B=0\n$" "^$"
  INPUT "${WORK_DIR}/board.json" ARGS simulate - --ticks 1 --toggle 0,2@0)
expect_run(simulate-invalid-board 1 "^$" "^failed to parse board json: "
  INPUT "${WORK_DIR}/edits.json" ARGS simulate -)
expect_run(simulate-toggle-without-port 2 "^$" "^--toggle 7,0@0: the cell at \\(7, 0\\) has no input or clock port\n$"
  ARGS simulate "${WORK_DIR}/board.json" --toggle 7,0@0)
expect_run(simulate-bad-ticks 2 "^$" "^kelvari-cli: --ticks takes a whole number from 0 to 10000000, not \"-3\"\nUsage:"
  ARGS simulate "${WORK_DIR}/board.json" --ticks -3)
expect_run(simulate-unwritable-dump 2 "^$" "^cannot write ${WORK_DIR}/none/run.vcd: No such file or directory\n$"
  ARGS simulate "${WORK_DIR}/board.json" --vcd "${WORK_DIR}/none/run.vcd")

# Lessons: check, and a run driven by a steps file or standard input.
file(WRITE "${WORK_DIR}/lesson.txt" "title: Start\n---\n<<set_tool 1>>\nHello.\n<<wait_for placed_metal>>\n===\n")
file(WRITE "${WORK_DIR}/no-start.txt" "title: Begin\n---\nHello.\n===\n")
file(WRITE "${WORK_DIR}/steps.txt" "continue\nevent placed_metal\n")
file(WRITE "${WORK_DIR}/short-steps.txt" "continue\n")
file(WRITE "${WORK_DIR}/bad-steps.txt" "continue\njump\n")
expect_run(lesson-check 0 "^Start\n$" "^$" ARGS lesson check "${WORK_DIR}/lesson.txt")
expect_run(lesson-check-no-start 1 "^$" "^unknown node 'Start'\n$" ARGS lesson check "${WORK_DIR}/no-start.txt")
expect_run(lesson-run 0
  "^{\"action\":\"SetTool\",\"param\":1}\n{\"prompt\":\"line\",.*\n{\"prompt\":\"wait\",.*\n{\"prompt\":\"finished\"}\n$" "^$"
  ARGS lesson run "${WORK_DIR}/lesson.txt" --input "${WORK_DIR}/steps.txt")
expect_run(lesson-run-steps-run-out 3 "{\"prompt\":\"wait\",.*}\n$" "^$"
  INPUT "${WORK_DIR}/short-steps.txt" ARGS lesson run "${WORK_DIR}/lesson.txt")
expect_run(lesson-run-unknown-step 2 "{\"prompt\":\"wait\",.*}\n$" "^kelvari-cli: unknown step on line 2: jump\n$"
  INPUT "${WORK_DIR}/bad-steps.txt" ARGS lesson run "${WORK_DIR}/lesson.txt")
expect_run(lesson-run-both-stdin 2 "^$" "^kelvari-cli: FILE and STEPS cannot both be standard input\nUsage:"
  ARGS lesson run -)
