# Checks that a puzzle lesson can be solved and is not solved from the start: every
# vectors table in the lesson's directory must hold on solution.json and must fail, as a
# row that does not hold (exit status 1, not a broken table or board), on board.json.
# Invoked by CTest with -DKELVARI_CLI=<kelvari-cli> -DLESSON_DIR=<the lesson's directory>.
cmake_minimum_required(VERSION 3.25)

file(GLOB tables "${LESSON_DIR}/*.vectors")
if(NOT tables)
  message(FATAL_ERROR "${LESSON_DIR}: no vectors table")
endif()
foreach(required board.json solution.json)
  if(NOT EXISTS "${LESSON_DIR}/${required}")
    message(FATAL_ERROR "${LESSON_DIR}: no ${required}")
  endif()
endforeach()

foreach(table IN LISTS tables)
  get_filename_component(table_name "${table}" NAME)
  execute_process(COMMAND "${KELVARI_CLI}" test "${LESSON_DIR}/solution.json" "${table}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${table_name}: the solution does not pass: ${out}${err}")
  endif()
  execute_process(COMMAND "${KELVARI_CLI}" test "${LESSON_DIR}/board.json" "${table}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    message(SEND_ERROR "${table_name}: the starting board should fail a row (status 1), got ${status}: ${out}${err}")
  else()
    message(STATUS "${table_name}: solution passes, start fails with ${out}")
  endif()
endforeach()
