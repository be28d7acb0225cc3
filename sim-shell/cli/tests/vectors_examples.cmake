# Runs the vectors examples of examples/ through the kelvari-cli executable, as README
# shows them: each holds on its board, and the latch table fails on the lesson's board,
# which lacks the wire that makes the latch remember. Invoked by CTest with
# -DKELVARI_CLI=<tool> -DEXAMPLES=<examples dir> -DLATCH_LESSON_BOARD=<board> -DWORK_DIR=<scratch dir>.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${KELVARI_CLI}" default-board OUTPUT_FILE "${WORK_DIR}/nand.json" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "default-board failed with status ${status}")
endif()

# expect_test(NAME STATUS STDOUT BOARD VECTORS)
function(expect_test name status expected_out board vectors)
  execute_process(COMMAND "${KELVARI_CLI}" test "${board}" "${vectors}"
    RESULT_VARIABLE actual OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT actual STREQUAL status OR NOT out STREQUAL expected_out OR NOT err STREQUAL "")
    message(SEND_ERROR "${name}: expected status ${status} and \"${expected_out}\", got ${actual}\nstdout: ${out}\nstderr: ${err}")
  else()
    message(STATUS "${name}: ok")
  endif()
endfunction()

expect_test(nand 0 "ok: 7 rows hold, ticks 0 to 23\n" "${WORK_DIR}/nand.json" "${EXAMPLES}/nand.vectors")
expect_test(latch 0 "ok: 6 rows hold, ticks 0 to 50\n" "${EXAMPLES}/latch.json" "${EXAMPLES}/latch.vectors")
expect_test(latch-without-memory-wire 1 "tick 34: Q expected 1, got 0 (vectors line 8)\n"
  "${LATCH_LESSON_BOARD}" "${EXAMPLES}/latch.vectors")
