# Writes a Value Change Dump with `kelvari-cli simulate`, converts it to FST with
# gtkwave's vcd2fst and back with fst2vcd, and checks that the signals, their value
# changes and the time unit survive. Invoked by CTest with -DKELVARI_CLI=<executable>
# -DVCD2FST=<tool> -DFST2VCD=<tool> -DWORK_DIR=<scratch dir>.

foreach(tool VCD2FST FST2VCD)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} was not found when the build was configured: install the gtkwave package "
                        "(scripts/setup.sh does) and configure again")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed with status ${status}\nstdout: ${out}\nstderr: ${err}")
  endif()
endfunction()

execute_process(COMMAND "${KELVARI_CLI}" default-board OUTPUT_FILE "${WORK_DIR}/nand.json" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "default-board failed with status ${status}")
endif()

# The NAND board: A on before tick 1, B on before tick 4; OUT falls at tick 6.
set(ENV{SOURCE_DATE_EPOCH} 1700000000)
run_checked("${KELVARI_CLI}" simulate "${WORK_DIR}/nand.json" --ticks 10 --toggle 0,2@0 --toggle 1,2@3
            --vcd "${WORK_DIR}/nand.vcd")
run_checked("${VCD2FST}" "${WORK_DIR}/nand.vcd" "${WORK_DIR}/nand.fst")
execute_process(COMMAND "${FST2VCD}" "${WORK_DIR}/nand.fst" RESULT_VARIABLE status
                OUTPUT_VARIABLE back ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fst2vcd failed with status ${status}: ${err}")
endif()
file(WRITE "${WORK_DIR}/back.vcd" "${back}")

# Signal names by identifier code, from the $var lines.
string(REGEX MATCHALL "\\$var wire 1 [^ ]+ [^ ]+ \\$end" vars "${back}")
set(ids)
set(names)
foreach(var IN LISTS vars)
  string(REGEX MATCH "^\\$var wire 1 ([^ ]+) ([^ ]+) \\$end$" matched "${var}")
  list(APPEND ids "${CMAKE_MATCH_1}")
  list(APPEND names "${CMAKE_MATCH_2}")
endforeach()
set(names_in_code_order ${names})
set(expected_names "\\-2,0" "\\3,0" OUT A B)
list(SORT names)
list(SORT expected_names)
if(NOT names STREQUAL expected_names)
  message(FATAL_ERROR "signals after the round trip: ${names}, expected ${expected_names}\n${back}")
endif()

# Every change as TIME:NAME=VALUE in file order; the order of changes within one time
# stamp is the converter's, so changes are sorted within each time.
string(REPLACE "\n" ";" lines "${back}")
set(time "")
set(changes)
set(last_stamp "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#([0-9]+)$")
    set(time "${CMAKE_MATCH_1}")
    set(last_stamp "${CMAKE_MATCH_1}")
  elseif(NOT time STREQUAL "" AND line MATCHES "^([01])(.+)$")
    set(value "${CMAKE_MATCH_1}")
    list(FIND ids "${CMAKE_MATCH_2}" index)
    if(index EQUAL -1)
      message(FATAL_ERROR "change of an undeclared signal: ${line}\n${back}")
    endif()
    list(GET names_in_code_order ${index} name)
    list(APPEND changes "${time}:${name}=${value}")
  endif()
endforeach()
list(SORT changes)
set(expected_changes
    "0:A=0" "0:B=0" "0:OUT=1" "0:\\-2,0=1" "0:\\3,0=1"
    "200:B=1"
    "300:OUT=0"
    "50:A=1")
list(SORT expected_changes)
if(NOT changes STREQUAL expected_changes)
  message(FATAL_ERROR "changes after the round trip:\n  ${changes}\nexpected:\n  ${expected_changes}\n${back}")
endif()
if(NOT last_stamp STREQUAL "500")
  message(FATAL_ERROR "last time stamp after the round trip: ${last_stamp}, expected 500 (10 ticks of 50 ms)")
endif()
if(NOT back MATCHES "\\$timescale[ \t\n]+1 ?ms[ \t\n]+\\$end")
  message(FATAL_ERROR "time unit lost in the round trip:\n${back}")
endif()
message(STATUS "vcd round trip: ${changes}")
